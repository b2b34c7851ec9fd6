#include "surfaces/render_frame.h"

#include <wayland-client.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "software_render/software_canvas.h"
#include "draw/surface.h"
#include "surfaces/canvas_hooks.h"
#include "surfaces/globals.h"
#include "surfaces/handlers.h"
#include "surfaces/input_region.h"
#include "fenra/theme.h"
#include "gles_render/gles_canvas.h"
#include "util/log.h"
#include "util/saturate.h"

namespace fenra {

void canvas_set_scale(Canvas& canvas, float scale) {
  canvas.set_scale(scale);
}
void canvas_resize(Canvas& canvas, std::uint32_t width, std::uint32_t height) {
  canvas.resize(width, height);
}

Color page_colour() {
  return active_palette().bg_page;
}

std::pair<std::uint32_t, bool> choose_shm_format(const std::vector<std::uint32_t>& advertised) {
  if (std::find(advertised.begin(), advertised.end(), kShmFormatAbgr8888) != advertised.end())
    return {kShmFormatAbgr8888, false};
  return {kShmFormatArgb8888, true};
}

FrameDoneAction main_frame_done(FrameClock& clock, bool animating, bool software,
                                MonoClock::time_point now, bool perf_warn,
                                const std::function<void(std::string_view)>& warn) {
  if (!animating) {
    clock.end_animation();
    return FrameDoneAction::Idle;
  }
  return animation_frame_due(clock, software, now, perf_warn, warn) ? FrameDoneAction::Draw
                                                                    : FrameDoneAction::WaitAgain;
}

void keep_unshown_frame_due(SurfaceState& s, bool& reported, std::string_view error,
                            const std::function<void(std::string_view)>& log) {
  if (!reported) {
    log(note_text("event_loop", "frame not shown: {}", error));
    reported = true;
  }
  s.frame_callback.reset();
  s.frame_pending = false;
  s.needs_redraw = true;
  s.full_damage = true;
  s.frame_unshown = true;
}

namespace {

// Presents through the surface's shared-memory pool. A surface that has an EGL window but is
// drawn in software (there is no GLES canvas) gets a pool of its own on first use.
class ShmPresenter final : public FramePresenter {
 public:
  ShmPresenter(SurfaceRecords& surfaces, SurfaceState& s, bool wants_callback, std::uint32_t format)
      : surfaces_(surfaces), s_(s), wants_callback_(wants_callback), format_(format) {}

  std::optional<Buffer> acquire(std::uint32_t w, std::uint32_t h) override {
    if (!s_.pool && s_.egl_surface && surfaces_.links.globals->shm) {
      auto pool =
          SlotPool::create(surfaces_.links.globals->shm, static_cast<std::size_t>(w) * h * 4);
      if (!pool) {
        error_ = "no shared-memory pool: " + pool.error();
        return std::nullopt;
      }
      s_.pool = std::move(pool.value());
      s_.frame.buffer_frames.clear();
    }
    if (!s_.pool) {
      error_ = "no shared-memory pool";
      return std::nullopt;
    }
    auto slot = s_.pool->acquire(saturate_cast<std::int32_t>(static_cast<float>(w)),
                                 saturate_cast<std::int32_t>(static_cast<float>(h)), format_);
    if (!slot) {
      error_ = "SlotPool buffer failed: " + slot.error();
      return std::nullopt;
    }
    slot_ = *slot;
    // Handed out to be drawn into: what it holds is known only until then.
    new_uniform_ = std::exchange(slot_->uniform, std::nullopt);
    return Buffer{std::span<std::uint8_t>(s_.pool->pixels(*slot_),
                                          static_cast<std::size_t>(slot_->stride) * h),
                  slot_};
  }

  bool fill_new(const Buffer& buffer, std::uint32_t pixel) override {
    if (!s_.pool || buffer.key != slot_ || !new_uniform_) return false;
    if (*new_uniform_ == pixel) return true;
    if (!s_.pool->fill(*slot_, pixel)) return false;
    slot_->uniform.reset();  // the frame is drawn over it next
    return true;
  }

  std::optional<std::span<const std::uint8_t>> bytes_of(const void* key) override {
    if (!s_.pool) return std::nullopt;
    auto b = s_.pool->bytes_of(key);
    if (!b) return std::nullopt;
    return std::span<const std::uint8_t>(*b);
  }

  void present(const std::vector<Rect>& damage, std::uint32_t w, std::uint32_t h) override {
    wl_surface* wl = s_.role.wl();
    wl_surface_attach(wl, slot_->buffer, 0, 0);
    if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(wl)) < 4) {
      wl_surface_damage(wl, 0, 0, INT32_MAX, INT32_MAX);
    } else if (damage.empty()) {
      wl_surface_damage_buffer(wl, 0, 0, static_cast<std::int32_t>(w),
                               static_cast<std::int32_t>(h));
    } else {
      for (const auto& r : damage)
        wl_surface_damage_buffer(
            wl, saturate_cast<std::int32_t>(r.x), saturate_cast<std::int32_t>(r.y),
            saturate_cast<std::int32_t>(r.width), saturate_cast<std::int32_t>(r.height));
    }
    set_surface_region(wl, surfaces_.links.globals->compositor, s_.input_region, s_.scale());
    if (wants_callback_) request_frame(surfaces_, s_);
    wl_surface_commit(wl);
    ++surfaces_.frames_presented;
  }

  const std::string& error() const { return error_; }

 private:
  SurfaceRecords& surfaces_;
  SurfaceState& s_;
  bool wants_callback_;
  std::uint32_t format_;
  ShmSlot* slot_ = nullptr;
  // What every pixel of the slot held when it was handed out, when that was known.
  std::optional<std::uint32_t> new_uniform_;
  std::string error_;
};

// Presents through the surface's EGL window: the GLES canvas copies its frame onto the
// window and the buffers are swapped with the damage (which EGL counts from the bottom).
class EglPresenter final : public FramePresenter, public GlesFrameSink {
 public:
  EglPresenter(SurfaceRecords& surfaces, SurfaceState& s, bool wants_callback)
      : surfaces_(surfaces), s_(s), wants_callback_(wants_callback) {}

  std::optional<Buffer> acquire(std::uint32_t, std::uint32_t) override { return std::nullopt; }
  void present(const std::vector<Rect>&, std::uint32_t, std::uint32_t) override {}
  GlesFrameSink* gles() override { return this; }

  bool begin(std::uint32_t, std::uint32_t) override {
    auto r = surfaces_.egl->make_current(*s_.egl_surface);
    if (!r.ok()) {
      error_ = r.error();
      return false;
    }
    return true;
  }

  std::shared_ptr<Canvas> new_canvas(std::uint32_t w, std::uint32_t h) override {
    static std::shared_ptr<const GlesFunctions> functions;
    if (!functions) {
      auto f = load_gles_functions(surfaces_.egl->gl().lookup);
      if (!f.ok()) {
        log_line_and_abort("[fenra] GlesCanvas: " + f.error());
      }
      functions = std::make_shared<const GlesFunctions>(f.value());
    }
    const bool gles3 = surfaces_.egl->gl().version.find("OpenGL ES 3") != std::string::npos;
    return std::make_shared<GlesCanvas>(functions, gles3, w, h);
  }

  void finish(Canvas& canvas, const std::vector<Rect>& damage, std::uint32_t w,
              std::uint32_t h) override {
    static_cast<GlesCanvas&>(canvas).present();
    wl_surface* wl = s_.role.wl();
    set_surface_region(wl, surfaces_.links.globals->compositor, s_.input_region, s_.scale());
    if (wants_callback_) request_frame(surfaces_, s_);
    std::vector<DamageRect> rects;
    for (const auto& r : damage) {
      const auto x = saturate_cast<std::int32_t>(std::floor(r.x));
      const auto y = saturate_cast<std::int32_t>(std::floor(r.y));
      const auto rw = saturate_cast<std::int32_t>(std::ceil(r.width));
      const auto rh = saturate_cast<std::int32_t>(std::ceil(r.height));
      rects.push_back({x, static_cast<std::int32_t>(h) - (y + rh), rw, rh});
    }
    (void)w;
    auto swapped = rects.empty() ? surfaces_.egl->swap_buffers(*s_.egl_surface)
                                 : surfaces_.egl->swap_buffers_with_damage(*s_.egl_surface, rects);
    if (!swapped.ok()) {
      swap_error_ = swapped.error();
      return;
    }
    ++surfaces_.frames_presented;
  }

  const std::string& error() const { return error_; }
  // The error of a buffer swap that failed in this frame.
  const std::optional<std::string>& swap_error() const { return swap_error_; }

 private:
  SurfaceRecords& surfaces_;
  SurfaceState& s_;
  bool wants_callback_;
  std::string error_;
  std::optional<std::string> swap_error_;
};

// Whether surfaces with an EGL window draw with OpenGL ES; otherwise they draw in software
// and present through shared memory.
constexpr bool kGlesFrames =
#ifdef FENRA_GLES_FRAMES
    true;
#else
    false;
#endif

void draw_one(SurfaceRecords& surfaces, SurfaceState& s, const Element& element, Color clear,
              bool wants_callback, std::uint32_t format, bool swap, bool is_main) {
  s.frame_unshown = false;  // until this frame's swap fails too
  sync_interaction(s);
  SurfaceFrameInput in;
  in.width = s.width;
  in.height = s.height;
  in.buffer_scale = s.buffer_scale;
  in.top_inset = is_main ? s.top_inset : 0.0f;
  in.title = s.name;
  in.force_full = s.full_damage;
  in.clear = clear;
  in.debug = surfaces.debug_layout;
  in.swap_red_blue = swap;
  in.context_menu = s.context_menu;
  ShmPresenter shm(surfaces, s, wants_callback, format);
  EglPresenter egl(surfaces, s, wants_callback);
  const bool use_gles = kGlesFrames && surfaces.egl && s.egl_surface;
  FramePresenter& presenter = use_gles ? static_cast<FramePresenter&>(egl) : shm;
  auto result = draw_surface(in, s.canvas, s.frame, element, presenter);
  switch (result.outcome) {
    case FrameOutcome::NotDrawable:
      s.needs_redraw = false;
      return;
    case FrameOutcome::Dropped:
      // Keep the surface due: the next pass tries again instead of waiting for a frame
      // callback that was never requested.
      log_note("event_loop", "frame of {} not drawn: {}",
               s.name.empty() ? std::string_view("surface") : std::string_view(s.name),
               use_gles ? egl.error() : shm.error());
      s.needs_redraw = true;
      s.frame_pending = false;
      return;
    default:
      break;
  }
  publish_regions(s);
  if (use_gles && egl.swap_error()) {
    keep_unshown_frame_due(s, surfaces.swap_failure_reported, *egl.swap_error(), write_log_line);
    return;
  }
  s.full_damage = false;
  s.needs_redraw = false;
  s.last_drawn = MonoClock::now();
}

}  // namespace

// Input dispatch keeps the hovered, pressed and focused widgets, the carets and selections of
// text fields and the scroll offsets in the surface record; the frame record is what drawing
// reads.
void sync_interaction(SurfaceState& s) {
  s.frame.hovered = s.hovered_key;
  s.frame.pressed = s.press.pressed;
  s.frame.focused = s.text_edit.focused;
  s.frame.caches.carets = s.text_edit.carets;
  s.frame.caches.anchors = s.text_edit.anchors;
  s.frame.caches.scroll_offsets = s.scroll_offsets;
}

// Hands what was drawn back to input dispatch and the accessibility tree: hit regions,
// accessible items, scroll regions and the clamped scroll offsets.
void publish_regions(SurfaceState& s) {
  const Rect& c = s.frame.close_button;
  s.close_x = saturate_cast<std::int32_t>(c.x);
  s.close_y = saturate_cast<std::int32_t>(c.y);
  s.close_w = saturate_cast<std::int32_t>(c.width);
  s.close_h = saturate_cast<std::int32_t>(c.height);
  s.hit_regions = s.frame.hit_regions;
  s.accessible_items = s.frame.accessible_nodes;
  s.scroll_regions = s.frame.scroll_regions;
  s.scroll_offsets = s.frame.caches.scroll_offsets;
  s.masked_fields = s.frame.caches.masked_fields;
  s.hidden_regions = s.frame.caches.hidden_regions;
  // The rows of each list as drawn, below the fold too: what Up and Down walk through.
  s.scroll_items.clear();
  for (const auto& area : s.scroll_regions) {
    auto rows = s.frame.caches.list_rows.find(area.widget_index);
    if (rows == s.frame.caches.list_rows.end()) continue;
    auto& items = s.scroll_items[area.widget_index];
    for (const auto& row : rows->second) items.push_back({row.widget_index, row.top, row.height});
  }
}

std::vector<SurfaceId> render_frame(SurfaceRecords& surfaces, const std::optional<Element>& root,
                                    const std::optional<std::vector<Overlay>>& overlays) {
  const Color bg = page_colour();
  const Color transparent{0, 0, 0, 0};
  // ABGR8888 holds the canvas's byte order as it is; ARGB8888 (always offered) needs red and
  // blue exchanged on the way into the buffer.
  const auto [format, swap] = choose_shm_format(surfaces.links.globals->shm_formats);
  // The loop builds both before it asks for a frame.
  if (!root) log_line_and_abort("view cache populated");
  if (!overlays) log_line_and_abort("overlays cache populated");
  std::vector<SurfaceId> drawn;
  if (surfaces.main.ready()) {
    draw_one(surfaces, surfaces.main, *root, bg, true, format, swap, true);
    drawn.push_back(SurfaceId::main());
  }
  for (auto& s : surfaces.per_output) {
    if (!s.ready()) continue;
    Element::Spacer fill;
    fill.flex = 1;
    draw_one(surfaces, s, Element(fill), bg, false, format, swap, false);
    s.frame_pending = false;
  }
  // Each overlay shows the content of its wanted description, over a transparent clear, in
  // the order the application wants them; an overlay surface no longer wanted is not drawn.
  for (const Overlay& wanted : *overlays) {
    auto it = surfaces.overlays.find(wanted.id);
    if (it == surfaces.overlays.end() || !it->second.ready()) continue;
    SurfaceState& s = it->second;
    s.input_region = wanted.input_region;
    draw_one(surfaces, s, wanted.content, transparent, true, format, swap, false);
    drawn.push_back(SurfaceId::overlay(wanted.id));
  }
  return drawn;
}

}  // namespace fenra
