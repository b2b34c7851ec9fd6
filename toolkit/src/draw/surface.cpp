#include "draw/surface.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "draw/chrome.h"
#include "draw/context_menu_drawing.h"
#include "draw/damage.h"
#include "software_render/software_canvas.h"
#include "theme/fonts.h"

namespace fenra {
namespace {

std::vector<InteractionPair> pairs_of(const FrameRecord& r) {
  return {{r.drawn_hovered, r.hovered}, {r.drawn_pressed, r.pressed}, {r.drawn_focused, r.focused}};
}

// Lends the record's caches and interaction state to the walk.
DrawState begin_draw_context(FrameRecord& r, bool debug) {
  DrawState st = std::move(r.caches);
  st.focused = r.focused;
  st.hovered = r.hovered;
  st.pressed = r.pressed;
  st.debug = debug;
  st.anchor_regions = r.hit_regions;
  st.hit_regions.clear();
  st.scroll_regions.clear();
  st.accessible_nodes.clear();
  st.hidden_regions.clear();
  st.masked_fields.clear();
  st.disabled_depth = 0;
  return st;
}

void commit_draw_context(FrameRecord& r, DrawState st) {
  st.repaint.reset();
  // A scroll area that this frame did not draw is gone from the tree: its layer goes too.
  for (auto it = st.scroll_layers.begin(); it != st.scroll_layers.end();) {
    const bool drawn =
        std::any_of(st.scroll_regions.begin(), st.scroll_regions.end(),
                    [&](const ScrollRegion& sr) { return sr.widget_index == it->first; });
    it = drawn ? std::next(it) : st.scroll_layers.erase(it);
  }
  r.hit_regions = std::move(st.hit_regions);
  r.scroll_regions = std::move(st.scroll_regions);
  r.accessible_nodes = std::move(st.accessible_nodes);
  st.anchor_regions.clear();
  r.caches = std::move(st);
  r.drawn_hovered = r.hovered;
  r.drawn_pressed = r.pressed;
  r.drawn_focused = r.focused;
}

void compose(const SurfaceFrameInput& in, Canvas& canvas, FrameRecord& record,
             const Element& element, DrawState& st, std::uint32_t W, std::uint32_t H, float scale,
             bool outlines) {
  const float inset = in.top_inset * scale;
  Rect viewport{0, inset, static_cast<float>(W), std::max(static_cast<float>(H) - inset, 0.0f)};
  record.close_button = draw_title_bar(canvas, in.title, W, inset, scale);
  draw_layout(element, canvas, viewport, st, 0);
  if (outlines)
    for (const auto& r : st.hit_regions)
      canvas.stroke_rounded_rect(r.rect, Color{1, 0, 0, 1}, CornerRadii{}, 1.5f);
  if (in.context_menu) draw_context_menu(canvas, *in.context_menu);
  if (in.fallback_theme)
    draw_fallback_notice_if(canvas, W, scale, *in.fallback_theme);
  else
    draw_fallback_notice(canvas, W, scale);
}

Rect bounding_box(const std::vector<Rect>& rects) {
  float x0 = rects.front().x, y0 = rects.front().y;
  float x1 = x0 + rects.front().width, y1 = y0 + rects.front().height;
  for (const auto& r : rects) {
    x0 = std::min(x0, r.x);
    y0 = std::min(y0, r.y);
    x1 = std::max(x1, r.x + r.width);
    y1 = std::max(y1, r.y + r.height);
  }
  return Rect{x0, y0, x1 - x0, y1 - y0};
}

// The areas to copy into a buffer that holds frame `held`, to bring it to frame `made` whose
// damage is `damage`: that damage and the damage of every frame after `held` before `made`;
// none: copy everything.
std::optional<std::vector<Rect>> copy_areas(const FrameRecord& r, std::optional<std::uint64_t> held,
                                            std::uint64_t made, const std::vector<Rect>& damage) {
  if (!held || damage.empty()) return std::nullopt;
  // The same widget is often in both lists (hovered before and after): copy it once.
  std::vector<Rect> out;
  for (const auto& r : damage)
    if (std::find(out.begin(), out.end(), r) == out.end()) out.push_back(r);
  for (std::uint64_t f = *held + 1; f < made; ++f) {
    auto it = std::find_if(r.recent_damage.begin(), r.recent_damage.end(),
                           [&](const auto& e) { return e.first == f; });
    if (it == r.recent_damage.end() || it->second.empty()) return std::nullopt;
    for (const auto& r : it->second)
      if (std::find(out.begin(), out.end(), r) == out.end()) out.push_back(r);
  }
  return out;
}

// Copies the canvas, or only the given areas of it, into the buffer.
void copy_pixels(const SoftwareCanvas& canvas, std::span<std::uint8_t> dest, bool swap,
                 const std::optional<std::vector<Rect>>& areas) {
  if (!areas) {
    canvas.copy_to_shm(dest, swap);
    return;
  }
  const std::uint32_t W = canvas.width(), H = canvas.height();
  const auto src = canvas.pixels();
  for (const auto& r : *areas) {
    auto x0 = static_cast<std::uint32_t>(std::clamp(std::floor(r.x), 0.0f, float(W)));
    auto y0 = static_cast<std::uint32_t>(std::clamp(std::floor(r.y), 0.0f, float(H)));
    auto x1 = static_cast<std::uint32_t>(std::clamp(std::ceil(r.x + r.width), 0.0f, float(W)));
    auto y1 = static_cast<std::uint32_t>(std::clamp(std::ceil(r.y + r.height), 0.0f, float(H)));
    for (std::uint32_t y = y0; y < y1; ++y) {
      const std::size_t off = (std::size_t(y) * W + x0) * 4, len = std::size_t(x1 - x0) * 4;
      const std::uint8_t* s = src.data() + off;
      std::uint8_t* d = dest.data() + off;
      if (!swap) {
        std::memcpy(d, s, len);
        continue;
      }
      for (std::size_t i = 0; i < len; i += 4) {
        std::uint32_t v;
        std::memcpy(&v, s + i, 4);
        v = (v & 0xFF00FF00u) | ((v >> 16) & 0xFFu) | ((v & 0xFFu) << 16);
        std::memcpy(d + i, &v, 4);
      }
    }
  }
}

// Drawing straight into the buffer: before a partial frame, the buffer must hold the last
// frame outside the damage. A buffer that holds an older frame gets the areas changed since
// copied from the buffer of the last frame. False when that cannot be done (the last frame's
// buffer is gone): the caller draws a full frame.
bool bring_up_to_date(const FrameRecord& r, const FramePresenter::Buffer& buf,
                      const std::vector<Rect>& damage, FramePresenter& presenter, std::uint32_t W,
                      std::uint32_t H) {
  std::optional<std::uint64_t> held;
  const void* last = nullptr;
  for (const auto& [key, frame] : r.buffer_frames) {
    if (key == buf.key) held = frame;
    if (frame == r.frame_number) last = key;
  }
  if (held && *held == r.frame_number) return true;
  if (!last) return false;
  auto source = presenter.bytes_of(last);
  if (!source || source->size() < buf.bytes.size()) return false;
  // The frame about to be drawn is the one after the last: the last frame's own damage is
  // among what the held buffer lacks.
  auto areas = copy_areas(r, held, r.frame_number + 1, damage);
  if (!areas) {
    std::memcpy(buf.bytes.data(), source->data(), buf.bytes.size());
    return true;
  }
  for (const auto& a : *areas) {
    auto x0 = static_cast<std::uint32_t>(std::clamp(std::floor(a.x), 0.0f, float(W)));
    auto y0 = static_cast<std::uint32_t>(std::clamp(std::floor(a.y), 0.0f, float(H)));
    auto x1 = static_cast<std::uint32_t>(std::clamp(std::ceil(a.x + a.width), 0.0f, float(W)));
    auto y1 = static_cast<std::uint32_t>(std::clamp(std::ceil(a.y + a.height), 0.0f, float(H)));
    for (std::uint32_t y = y0; y < y1; ++y) {
      const std::size_t off = (std::size_t(y) * W + x0) * 4;
      std::memcpy(buf.bytes.data() + off, source->data() + off, std::size_t(x1 - x0) * 4);
    }
  }
  return true;
}

// Presents a frame drawn straight into its buffer and remembers what the buffer now holds.
void finish_direct_frame(FrameRecord& r, const FramePresenter::Buffer& buf,
                         const std::vector<Rect>& damage, FramePresenter& presenter,
                         std::uint32_t W, std::uint32_t H) {
  ++r.frame_number;
  r.recent_damage.emplace_back(r.frame_number, damage);
  while (r.recent_damage.size() > 8) r.recent_damage.pop_front();
  if (buf.key) r.buffer_frames[buf.key] = r.frame_number;
  presenter.present(damage, W, H);
}

// Copies the frame into the buffer, presents it and remembers what the buffer now holds.
void finish_frame(FrameRecord& r, const SoftwareCanvas& canvas, const FramePresenter::Buffer& buf,
                  bool swap, const std::vector<Rect>& damage, FramePresenter& presenter,
                  std::uint32_t W, std::uint32_t H) {
  std::optional<std::uint64_t> held;
  if (auto it = r.buffer_frames.find(buf.key); buf.key && it != r.buffer_frames.end())
    held = it->second;
  ++r.frame_number;
  copy_pixels(canvas, buf.bytes, swap, copy_areas(r, held, r.frame_number, damage));
  r.recent_damage.emplace_back(r.frame_number, damage);
  while (r.recent_damage.size() > 8) r.recent_damage.pop_front();
  if (buf.key) r.buffer_frames[buf.key] = r.frame_number;
  presenter.present(damage, W, H);
}

// The canvas framebuffer keeps the whole frame, so the window gets all of it every time and
// only the damage is announced.
void finish_gles_frame(FrameRecord& r, GlesFrameSink& sink, Canvas& canvas,
                       const std::vector<Rect>& damage, std::uint32_t W, std::uint32_t H) {
  ++r.frame_number;
  r.recent_damage.emplace_back(r.frame_number, damage);
  while (r.recent_damage.size() > 8) r.recent_damage.pop_front();
  sink.finish(canvas, damage, W, H);
}

// A new buffer drawn into directly is not cleared by the drawing: it holds zeros, or the
// presenter fills it with the clear colour without writing through its mapping, so that the
// pages the frame leaves at that colour are never touched here. (A buffer drawn into before
// has its pages at hand, and is cleared as usual.)
bool clear_by_presenter(Color clear, const FramePresenter::Buffer& buffer,
                        FramePresenter& presenter) {
  // The bytes the canvas's clear writes: zeros for a transparent colour.
  std::uint32_t pixel = 0;
  if (!(clear.a <= 0)) {
    const auto px = premultiplied_bytes(clear, 1.0f);
    std::memcpy(&pixel, px.data(), 4);
  }
  return presenter.fill_new(buffer, pixel);
}

}  // namespace

FrameResult draw_surface(const SurfaceFrameInput& in, std::shared_ptr<Canvas>& canvas,
                         FrameRecord& record, const Element& element, FramePresenter& presenter) {
  const std::int32_t iscale = std::max(in.buffer_scale, 1);
  const float scale = static_cast<float>(iscale);
  if (in.width == 0 || in.height == 0) return {};
  const std::uint32_t W = in.width * static_cast<std::uint32_t>(iscale);
  const std::uint32_t H = in.height * static_cast<std::uint32_t>(iscale);

  // Partial frame: only interaction feedback changed on a canvas of the right size.
  GlesFrameSink* gles = presenter.gles();
  const CanvasKind kind = gles ? CanvasKind::Gles : CanvasKind::Software;
  if (gles && !gles->begin(W, H)) return {FrameOutcome::Dropped, {}};
  // ABGR8888 has the canvas's own byte order: the software canvas draws into the buffer itself.
  const bool direct = !gles && !in.swap_red_blue;
  std::optional<FramePresenter::Buffer> buffer;
  if (canvas && canvas->kind() == kind && canvas->width() == W && canvas->height() == H &&
      !in.force_full && !record.hit_regions.empty()) {
    auto damage = interaction_damage(record.hit_regions, pairs_of(record), W, H);
    if (damage && !gles) {
      buffer = presenter.acquire(W, H);
      if (!buffer) return {FrameOutcome::Dropped, {}};
      auto& sw = static_cast<SoftwareCanvas&>(*canvas);
      if (direct && !sw.owns_pixels()) {
        if (bring_up_to_date(record, *buffer, *damage, presenter, W, H))
          sw.draw_into(buffer->bytes);
        else
          damage.reset();  // nothing to build on: a full frame into this buffer
      } else if (direct != !sw.owns_pixels()) {
        damage.reset();  // the pixel format changed: start over with a full frame
      }
    }
    if (damage) {
      // The GLES clip is one scissor box, the bounding box of the damage: everything inside
      // it is cleared and so everything inside it is drawn again, not only the damage.
      std::vector<Rect> repaint = gles ? std::vector<Rect>{bounding_box(*damage)} : *damage;
      canvas->set_clip_rects(repaint);
      if (in.clear.a <= 0)
        canvas->clear_rects(repaint);
      else
        canvas->clear(in.clear);
      auto st = begin_draw_context(record, false);
      st.repaint = std::move(repaint);
      compose(in, *canvas, record, element, st, W, H, scale, false);
      canvas->clear_clip();
      commit_draw_context(record, std::move(st));
      if (gles)
        finish_gles_frame(record, *gles, *canvas, *damage, W, H);
      else if (direct)
        finish_direct_frame(record, *buffer, *damage, presenter, W, H);
      else
        finish_frame(record, static_cast<SoftwareCanvas&>(*canvas), *buffer, in.swap_red_blue,
                     *damage, presenter, W, H);
      return {FrameOutcome::Partial, std::move(*damage)};
    }
  }

  // Full frame on the software path.
  if (!gles && !buffer) {
    buffer = presenter.acquire(W, H);
    if (!buffer) return {FrameOutcome::Dropped, {}};
  }
  if (canvas && !gles && canvas->kind() == kind &&
      direct == static_cast<SoftwareCanvas&>(*canvas).owns_pixels()) {
    canvas.reset();  // drawn the other way before (the pixel format changed): a new canvas
  }
  // At a new size or format no buffer holds anything of use.
  const bool resized = !canvas || canvas->width() != W || canvas->height() != H;
  if (!canvas || canvas->kind() != kind) {
    if (gles)
      canvas = gles->new_canvas(W, H);
    else if (direct)
      canvas = std::make_shared<SoftwareCanvas>(W, H, buffer->bytes);
    else
      canvas = std::make_shared<SoftwareCanvas>(W, H);
    canvas->set_scale(scale);
    // A new canvas draws with the theme's own font families where the theme ships them, loaded
    // once for the theme and shared by every canvas.
    if (auto fonts = theme_fonts()) canvas->set_theme_fonts(std::move(fonts));
  } else if (canvas->width() != W || canvas->height() != H) {
    canvas->resize(W, H);
    canvas->set_scale(scale);
  }
  if (direct) static_cast<SoftwareCanvas&>(*canvas).draw_into(buffer->bytes);
  canvas->clear_clip();
  if (direct && clear_by_presenter(in.clear, *buffer, presenter)) {
    // The buffer holds the clear colour already.
  } else if (in.clear.a <= 0 && !gles) {
    auto px = static_cast<SoftwareCanvas&>(*canvas).pixels();
    std::memset(px.data(), 0, px.size());
  } else {
    canvas->clear(in.clear);
  }
  auto st = begin_draw_context(record, in.debug);
  compose(in, *canvas, record, element, st, W, H, scale, in.debug);
  auto damage =
      full_frame_damage(record.hit_regions, st.hit_regions, pairs_of(record), in.force_full, W, H);
  commit_draw_context(record, std::move(st));
  if (resized) record.buffer_frames.clear();
  if (gles) {
    // The whole canvas is copied onto the window, so the whole window is damaged.
    finish_gles_frame(record, *gles, *canvas, {}, W, H);
    return {FrameOutcome::Full, {}};
  }
  if (direct) {
    finish_direct_frame(record, *buffer, damage, presenter, W, H);
    return {FrameOutcome::Full, std::move(damage)};
  }
  finish_frame(record, static_cast<SoftwareCanvas&>(*canvas), *buffer, in.swap_red_blue, damage,
               presenter, W, H);
  return {FrameOutcome::Full, std::move(damage)};
}

}  // namespace fenra
