/*
 * Presents each ready surface by clearing it to the page colour. It draws through EGL when the
 * surface has an EGL surface and the app an EGL context; otherwise it fills a shared-memory buffer
 * taken from the surface's pool. render_frame visits the main surface first, then the overlays,
 * then the per-output surfaces. Each successful present sets the input region, requests a frame
 * callback, clears the redraw and damage flags, and counts the frame.
 */
#include "event_loop/render_frame.h"

#include <wayland-client.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "event_loop/canvas_hooks.h"
#include "event_loop/handlers.h"
#include "event_loop/input_region.h"

namespace fenra {

// Until the drawing code lands, surfaces have no canvas and these are never reached.
void canvas_set_scale(Canvas&, float) {}
void canvas_resize(Canvas&, std::uint32_t, std::uint32_t) {}

Color page_colour() {
  // The built-in black-and-white theme's page colour (light variant).
  return Color{1.0f, 1.0f, 1.0f, 1.0f};
}

void fill_argb(std::uint8_t* pixels, std::int32_t width, std::int32_t height, std::int32_t stride,
               Color c) {
  auto ch = [&](float v) {
    // Each colour channel is premultiplied by alpha, clamped to 0..1, scaled and rounded. For
    // example, r = 1 with a = 0.5 gives 0.5 × 255 + 0.5 = 128.
    return static_cast<std::uint32_t>(std::clamp(v * c.a, 0.0f, 1.0f) * 255.0f + 0.5f);
  };
  std::uint32_t px =
      (static_cast<std::uint32_t>(std::clamp(c.a, 0.0f, 1.0f) * 255.0f + 0.5f) << 24) |
      (ch(c.r) << 16) | (ch(c.g) << 8) | ch(c.b);
  for (std::int32_t y = 0; y < height; ++y) {
    // The stride is in bytes, so each row is located by byte offset before being viewed as 32-bit
    // pixels.
    auto* row = reinterpret_cast<std::uint32_t*>(pixels + static_cast<std::size_t>(y) * stride);
    std::fill(row, row + width, px);
  }
}

namespace {

void present(AppData& app, SurfaceState& s) {
  // The buffer size in pixels is the logical size times the integer scale.
  auto pw = static_cast<std::int32_t>(s.width * static_cast<std::uint32_t>(s.scale()));
  auto ph = static_cast<std::int32_t>(s.height * static_cast<std::uint32_t>(s.scale()));
  Color bg = page_colour();
  wl_surface* wl = s.role.surface;
  if (s.egl_surface && app.egl) {
    auto cur = app.egl->make_current(*s.egl_surface);
    // Returning here leaves needs_redraw set, so the surface is tried again on the next frame.
    if (!cur) {
      std::fprintf(stderr, "[fenra] %s\n", cur.error().c_str());
      return;
    }
    const auto& gl = app.egl->gl();
    gl.Viewport(0, 0, pw, ph);
    gl.ClearColor(bg.r * bg.a, bg.g * bg.a, bg.b * bg.a, bg.a);
    gl.Clear(0x00004000 /* GL_COLOR_BUFFER_BIT */);
    set_surface_region(wl, app.globals.compositor, s.input_region, s.scale());
    // The frame callback is requested before the swap, so it belongs to the commit that the swap
    // makes.
    request_frame(app, s);
    auto swapped = app.egl->swap_buffers_with_damage(*s.egl_surface, {{0, 0, pw, ph}});
    if (!swapped) std::fprintf(stderr, "[fenra] %s\n", swapped.error().c_str());
  } else if (s.pool) {
    auto slot = s.pool->acquire(pw, ph);
    if (!slot) {
      std::fprintf(stderr, "[fenra] SlotPool buffer failed: %s\n", slot.error().c_str());
      return;
    }
    fill_argb(s.pool->pixels(**slot), pw, ph, (*slot)->stride, bg);
    wl_surface_attach(wl, (*slot)->buffer, 0, 0);
    wl_surface_damage_buffer(wl, 0, 0, pw, ph);
    set_surface_region(wl, app.globals.compositor, s.input_region, s.scale());
    request_frame(app, s);
    wl_surface_commit(wl);
  } else {
    // A surface with neither backend keeps its flags and is not counted.
    return;
  }
  s.needs_redraw = false;
  s.full_damage = false;
  ++app.frames_presented;
}

}  // namespace

void render_frame(AppData& app) {
  if (app.main.ready()) present(app, app.main);
  for (auto& [id, s] : app.overlays)
    if (s.ready()) present(app, s);
  for (auto& s : app.per_output)
    if (s.ready()) present(app, s);
}

}  // namespace fenra
