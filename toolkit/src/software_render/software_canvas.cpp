#include "software_render/software_canvas.h"

#include <cairo.h>
#include <pixman.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "canvas/segment_clip.h"
#include "util/decimal.h"
#include "util/log.h"
#include "util/saturate.h"

namespace fenra {

// The pixels are bytes R, G, B, A, which pixman calls a8b8g8r8 only on little-endian machines.
static_assert(std::endian::native == std::endian::little);

namespace {

constexpr float kCurve = 0.5523f;
constexpr std::uint32_t kMaxWidth = 1u << 29;
// Past this many drawn boxes a canvas counts their bounding box instead: a blit or a clear then
// touches more pixels than were drawn, never fewer.
constexpr std::size_t kMaxDrawnBoxes = 64;

[[noreturn]] void programming_error(const char* what) {
  log_line_and_abort(what);
}

void check_size(std::uint32_t w, std::uint32_t h) {
  if (w < 1 || h < 1 || w >= kMaxWidth) programming_error("pixmap");
}

bool finite_rect(const Rect& r) {
  return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) &&
         std::isfinite(r.height) && std::isfinite(r.x + r.width) && std::isfinite(r.y + r.height) &&
         r.width >= 0.0f && r.height >= 0.0f;
}

// Integer pixel box [x0, x1) × [y0, y1) clamped to the canvas.
struct Box {
  std::int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x0 >= x1 || y0 >= y1; }
};

Box clamp_box(double l, double t, double r, double b, std::uint32_t w, std::uint32_t h) {
  Box box;
  box.x0 = std::max(0, saturate_floor<std::int32_t>(l));
  box.y0 = std::max(0, saturate_floor<std::int32_t>(t));
  box.x1 = std::min(static_cast<std::int32_t>(w), saturate_ceil<std::int32_t>(r));
  box.y1 = std::min(static_cast<std::int32_t>(h), saturate_ceil<std::int32_t>(b));
  return box;
}

void rounded_rect_path(cairo_t* cr, float l, float t, float r, float b, CornerRadii radii) {
  const float limit = std::max(std::min(r - l, b - t) * 0.5f, 0.0f);
  auto lim = [&](float v) { return std::max(std::min(v, limit), 0.0f); };
  const float tl = lim(radii.top_left), tr = lim(radii.top_right), br = lim(radii.bottom_right),
              bl = lim(radii.bottom_left);
  cairo_move_to(cr, l + tl, t);
  cairo_line_to(cr, r - tr, t);
  if (tr > 0) cairo_curve_to(cr, r - tr + tr * kCurve, t, r, t + tr - tr * kCurve, r, t + tr);
  cairo_line_to(cr, r, b - br);
  if (br > 0) cairo_curve_to(cr, r, b - br + br * kCurve, r - br + br * kCurve, b, r - br, b);
  cairo_line_to(cr, l + bl, b);
  if (bl > 0) cairo_curve_to(cr, l + bl - bl * kCurve, b, l, b - bl + bl * kCurve, l, b - bl);
  cairo_line_to(cr, l, t + tl);
  if (tl > 0) cairo_curve_to(cr, l, t + tl - tl * kCurve, l + tl - tl * kCurve, t, l + tl, t);
  cairo_close_path(cr);
}

bool all_radii_flat(CornerRadii r) {
  return r.top_left <= 0 && r.top_right <= 0 && r.bottom_right <= 0 && r.bottom_left <= 0;
}

// Cairo's fixed-point coordinates hold about ±8 million; geometry far outside the canvas is
// pulled in to a band around it, which changes nothing visible on the canvas for straight
// edges. Rounded shapes are pulled in only beyond a million pixels, where their corners are
// out of sight anyway.
double pull_in(double v, double extent) {
  const double band = 4096.0;
  return std::clamp(v, -band, extent + band);
}

double pull_in_far(double v, double extent) {
  const double band = 1.0e6;
  return std::clamp(v, -band, extent + band);
}

// pixman's 16.16 fixed point holds magnitudes below 32768.
bool fits_fixed(double v) {
  return std::isfinite(v) && std::abs(v) < 32000.0;
}

thread_local std::vector<std::uint8_t> t_scratch;
thread_local std::vector<std::uint8_t> t_image_scratch;
thread_local std::vector<std::uint8_t> t_full_cover;

}  // namespace

// An 8-bit coverage over a pixel box of the canvas, stride a multiple of 4 (pixman's rule).
struct SoftwareCanvas::Coverage {
  Box box;
  std::uint8_t* data = nullptr;
  int stride = 0;
};

SoftwareCanvas::SoftwareCanvas(std::uint32_t width, std::uint32_t height) : Canvas(width, height) {
  check_size(width, height);
  own_ = ZeroedPages(static_cast<std::size_t>(width) * height * 4);
  px_ = own_.span();
}

SoftwareCanvas::SoftwareCanvas(std::uint32_t width, std::uint32_t height,
                               std::span<std::uint8_t> target)
    : Canvas(width, height) {
  check_size(width, height);
  draw_into(target);
}

SoftwareCanvas::~SoftwareCanvas() = default;

void SoftwareCanvas::draw_into(std::span<std::uint8_t> target) {
  if (target.empty()) {
    if (!own_.empty()) return;
    own_ = ZeroedPages(static_cast<std::size_t>(width_) * height_ * 4);
    px_ = own_.span();
    note_nothing_drawn();
    return;
  }
  if (target.size() < static_cast<std::size_t>(width_) * height_ * 4)
    programming_error("draw target smaller than the canvas");
  px_ = target.first(static_cast<std::size_t>(width_) * height_ * 4);
  // Outside memory holds whatever it holds.
  note_all_drawn();
  // The canvas's own memory is no longer drawn into: give it back.
  own_ = ZeroedPages();
}

void SoftwareCanvas::resize(std::uint32_t width, std::uint32_t height) {
  check_size(width, height);
  width_ = width;
  height_ = height;
  if (own_.empty()) {
    // Drawing into outside memory: the owner hands a target of the new size before drawing.
    px_ = {};
    note_all_drawn();
  } else {
    // The old pixels go first, so that the two are never held at once.
    own_ = ZeroedPages();
    own_ = ZeroedPages(static_cast<std::size_t>(width) * height * 4);
    px_ = own_.span();
    note_nothing_drawn();
  }
  // The old mask no longer fits the pixels; the clip list stays as set until the caller
  // replaces or clears it, but nothing is let through a mask of the wrong size.
  if (clipped_) set_clip_rects(clip_rects_);
}

void SoftwareCanvas::set_clip_rects(std::vector<Rect> rects) {
  if (rects.empty()) {
    clear_clip();
    return;
  }
  const float w = static_cast<float>(width_), h = static_cast<float>(height_);
  auto clampf = [](float v, float hi) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, hi); };
  // Each rectangle's pixels: those whose centre lies inside (hard edges, no anti-aliasing).
  std::vector<PixelBox> boxes;
  boxes.reserve(rects.size());
  clip_x0_ = width_;
  clip_y0_ = height_;
  clip_x1_ = 0;
  clip_y1_ = 0;
  for (const Rect& r : rects) {
    const float l = clampf(r.x, w), rt = clampf(r.x + r.width, w);
    const float t = clampf(r.y, h), b = clampf(r.y + r.height, h);
    if (l >= rt || t >= b) continue;
    const std::uint32_t x0 = saturate_ceil<std::uint32_t>(l - 0.5f);
    const std::uint32_t x1 = std::min(width_, saturate_ceil<std::uint32_t>(rt - 0.5f));
    const std::uint32_t y0 = saturate_ceil<std::uint32_t>(t - 0.5f);
    const std::uint32_t y1 = std::min(height_, saturate_ceil<std::uint32_t>(b - 0.5f));
    if (x0 >= x1 || y0 >= y1) continue;
    clip_x0_ = std::min(clip_x0_, x0);
    clip_y0_ = std::min(clip_y0_, y0);
    clip_x1_ = std::max(clip_x1_, x1);
    clip_y1_ = std::max(clip_y1_, y1);
    boxes.push_back({static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0),
                     static_cast<std::int32_t>(x1), static_cast<std::int32_t>(y1)});
  }
  if (boxes.empty()) clip_x0_ = clip_y0_ = clip_x1_ = clip_y1_ = 0;
  // The mask covers the clip's bounding box only: everything outside it is outside the clip,
  // and a small clip then costs a small mask rather than one byte per pixel of the canvas.
  clip_stride_ = ((clip_x1_ - clip_x0_) + 3u) & ~3u;
  clip_mask_.assign(
      std::max<std::size_t>(static_cast<std::size_t>(clip_stride_) * (clip_y1_ - clip_y0_), 4), 0);
  for (const PixelBox& b : boxes) {
    for (std::int32_t y = b.y0; y < b.y1; ++y)
      std::memset(clip_mask_.data() + static_cast<std::size_t>(y - clip_y0_) * clip_stride_ +
                      (b.x0 - clip_x0_),
                  255, static_cast<std::size_t>(b.x1 - b.x0));
  }
  clipped_ = true;
  clip_rects_ = std::move(rects);
}

void SoftwareCanvas::release_scratch() {
  if (!clipped_) std::vector<std::uint8_t>().swap(clip_mask_);
  std::vector<std::uint8_t>().swap(t_scratch);
  std::vector<std::uint8_t>().swap(t_image_scratch);
  std::vector<std::uint8_t>().swap(t_full_cover);
}

void SoftwareCanvas::clear_clip() {
  clipped_ = false;
  clip_stride_ = 0;
  clip_x0_ = clip_y0_ = clip_x1_ = clip_y1_ = 0;
  clip_rects_.clear();
}

void SoftwareCanvas::note_drawn(PixelBox box) {
  box.x0 = std::max(box.x0, 0);
  box.y0 = std::max(box.y0, 0);
  box.x1 = std::min(box.x1, static_cast<std::int32_t>(width_));
  box.y1 = std::min(box.y1, static_cast<std::int32_t>(height_));
  if (clipped_) {
    // Nothing is written outside the clip's bounding box.
    box.x0 = std::max(box.x0, static_cast<std::int32_t>(clip_x0_));
    box.y0 = std::max(box.y0, static_cast<std::int32_t>(clip_y0_));
    box.x1 = std::min(box.x1, static_cast<std::int32_t>(clip_x1_));
    box.y1 = std::min(box.y1, static_cast<std::int32_t>(clip_y1_));
  }
  if (box.x0 >= box.x1 || box.y0 >= box.y1) return;
  const auto inside = [&](const PixelBox& b) {
    return b.x0 <= box.x0 && b.y0 <= box.y0 && box.x1 <= b.x1 && box.y1 <= b.y1;
  };
  if (std::any_of(drawn_.begin(), drawn_.end(), inside)) return;
  if (drawn_.size() < kMaxDrawnBoxes) {
    drawn_.push_back(box);
    return;
  }
  for (const PixelBox& b : drawn_) {
    box.x0 = std::min(box.x0, b.x0);
    box.y0 = std::min(box.y0, b.y0);
    box.x1 = std::max(box.x1, b.x1);
    box.y1 = std::max(box.y1, b.y1);
  }
  drawn_.assign(1, box);
}

std::vector<SoftwareCanvas::PixelBox> SoftwareCanvas::drawn_boxes() const {
  // Overlapping boxes become their bounding box until none overlaps another: a blit then
  // composites each pixel once.
  std::vector<PixelBox> out = drawn_;
  const auto overlap = [](const PixelBox& a, const PixelBox& b) {
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
  };
  for (bool merged = true; merged;) {
    merged = false;
    for (std::size_t i = 0; i < out.size() && !merged; ++i) {
      for (std::size_t j = i + 1; j < out.size(); ++j) {
        if (!overlap(out[i], out[j])) continue;
        out[i] = {std::min(out[i].x0, out[j].x0), std::min(out[i].y0, out[j].y0),
                  std::max(out[i].x1, out[j].x1), std::max(out[i].y1, out[j].y1)};
        out.erase(out.begin() + static_cast<std::ptrdiff_t>(j));
        merged = true;
        break;
      }
    }
  }
  return out;
}

pixman_image_t* SoftwareCanvas::clip_mask_image() const {
  if (clip_x0_ >= clip_x1_ || clip_y0_ >= clip_y1_) return nullptr;
  return pixman_image_create_bits(
      PIXMAN_a8, static_cast<int>(clip_x1_ - clip_x0_), static_cast<int>(clip_y1_ - clip_y0_),
      reinterpret_cast<std::uint32_t*>(const_cast<std::uint8_t*>(clip_mask_.data())),
      static_cast<int>(clip_stride_));
}

void SoftwareCanvas::composite_coverage(const Coverage& cov, Color color) {
  const auto px = premultiplied_bytes(color, opacity_);
  const int w = cov.box.x1 - cov.box.x0, h = cov.box.y1 - cov.box.y0;
  if (clipped_) {
    for (int y = 0; y < h; ++y) {
      std::uint8_t* row = cov.data + static_cast<std::size_t>(y) * cov.stride;
      const auto cy = static_cast<std::uint32_t>(cov.box.y0 + y);
      for (int x = 0; x < w; ++x) {
        if (clip_mask_at(static_cast<std::uint32_t>(cov.box.x0 + x), cy) == 0) row[x] = 0;
      }
    }
  }
  pixman_color_t pc{
      static_cast<std::uint16_t>(px[0] * 257), static_cast<std::uint16_t>(px[1] * 257),
      static_cast<std::uint16_t>(px[2] * 257), static_cast<std::uint16_t>(px[3] * 257)};
  pixman_image_t* src = pixman_image_create_solid_fill(&pc);
  pixman_image_t* mask = pixman_image_create_bits(
      PIXMAN_a8, w, h, reinterpret_cast<std::uint32_t*>(cov.data), cov.stride);
  pixman_image_t* dst = pixman_image_create_bits(
      PIXMAN_a8b8g8r8, static_cast<int>(width_), static_cast<int>(height_),
      reinterpret_cast<std::uint32_t*>(px_.data()), static_cast<int>(width_ * 4));
  pixman_image_composite32(PIXMAN_OP_OVER, src, mask, dst, 0, 0, 0, 0, cov.box.x0, cov.box.y0, w,
                           h);
  note_drawn({cov.box.x0, cov.box.y0, cov.box.x1, cov.box.y1});
  pixman_image_unref(dst);
  pixman_image_unref(mask);
  pixman_image_unref(src);
}

void SoftwareCanvas::composite_box(PixelBox box, Color color) {
  const auto px = premultiplied_bytes(color, opacity_);
  const int w = box.x1 - box.x0, h = box.y1 - box.y0;
  if (!clipped_ && px[3] == 255) {
    std::uint32_t v;
    std::memcpy(&v, px.data(), 4);
    pixman_fill(reinterpret_cast<std::uint32_t*>(px_.data()), static_cast<int>(width_), 32, box.x0,
                box.y0, w, h, v);
    note_drawn(box);
    return;
  }
  // Translucent or clipped: full coverage through the same compositing as rasterised paths.
  Coverage cov{Box{box.x0, box.y0, box.x1, box.y1}};
  cov.stride = (w + 3) & ~3;
  const std::size_t bytes = static_cast<std::size_t>(cov.stride) * h;
  if (t_full_cover.size() < bytes) t_full_cover.resize(bytes);
  std::memset(t_full_cover.data(), 255, bytes);
  cov.data = t_full_cover.data();
  composite_coverage(cov, color);
}

namespace {

// Renders a path's anti-aliased coverage over a box of the canvas into the thread's scratch.
template <class BuildPath>
bool render_coverage(Box box, BuildPath&& build, std::uint8_t*& data, int& stride) {
  const int w = box.x1 - box.x0, h = box.y1 - box.y0;
  stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, w);
  const std::size_t bytes = static_cast<std::size_t>(stride) * h;
  if (t_scratch.size() < bytes) t_scratch.resize(bytes);
  std::memset(t_scratch.data(), 0, bytes);
  data = t_scratch.data();
  cairo_surface_t* surf = cairo_image_surface_create_for_data(data, CAIRO_FORMAT_A8, w, h, stride);
  cairo_t* cr = cairo_create(surf);
  cairo_translate(cr, -box.x0, -box.y0);
  cairo_set_source_rgba(cr, 0, 0, 0, 1);
  build(cr);
  const bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  cairo_surface_flush(surf);
  cairo_surface_destroy(surf);
  return ok;
}

void set_stroke_style(cairo_t* cr, float width) {
  cairo_set_line_width(cr, width);
  cairo_set_miter_limit(cr, 4.0);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
}

}  // namespace

void SoftwareCanvas::clear(Color color) {
  const auto px = premultiplied_bytes(color, 1.0f);
  std::uint32_t v;
  std::memcpy(&v, px.data(), 4);
  if (!clipped_) {
    pixman_fill(reinterpret_cast<std::uint32_t*>(px_.data()), static_cast<int>(width_), 32, 0, 0,
                static_cast<int>(width_), static_cast<int>(height_), v);
    if (v == 0)
      note_nothing_drawn();
    else
      note_all_drawn();
    return;
  }
  // Within the clip's bounding box.
  if (v != 0)
    note_drawn({0, 0, static_cast<std::int32_t>(width_), static_cast<std::int32_t>(height_)});
  // Through the clip the colour replaces the pixels inside it, as a clear does everywhere
  // else: laid over them, a translucent colour would build up frame after frame wherever
  // the same area is cleared again.
  for (std::uint32_t y = clip_y0_; y < clip_y1_; ++y) {
    const std::uint8_t* mask = clip_mask_.data() + std::size_t{y - clip_y0_} * clip_stride_;
    std::uint8_t* row = px_.data() + std::size_t{y} * width_ * 4;
    std::uint32_t x = clip_x0_;
    while (x < clip_x1_) {
      const unsigned m = mask[x - clip_x0_];
      if (m == 255) {
        // Inside the clip, a run of whole pixels is filled at once: hover frames clear
        // through a clip, and a pixel at a time made their clear most of their cost.
        std::uint32_t end = x + 1;
        while (end < clip_x1_ && mask[end - clip_x0_] == 255) ++end;
        std::uint32_t* d = reinterpret_cast<std::uint32_t*>(row) + x;
        std::fill(d, d + (end - x), v);
        x = end;
        continue;
      }
      if (m != 0) {
        std::uint8_t* d = row + std::size_t{x} * 4;
        // A pixel the clip's edge covers in part takes the colour in that part.
        for (int i = 0; i < 4; ++i)
          d[i] = static_cast<std::uint8_t>(
              (px[static_cast<std::size_t>(i)] * m + d[i] * (255 - m) + 127) / 255);
      }
      ++x;
    }
  }
}

void SoftwareCanvas::clear_rects(std::span<const Rect> rects) {
  // Pixels outside the drawn boxes are clear already: only what was drawn is cleared, so that a
  // new layer, cleared before it is drawn into, is not written (nor its pages touched) at all.
  for (const Rect& r : rects) {
    const std::int64_t x0 = std::max<std::int64_t>(saturate_cast<std::int32_t>(r.x), 0);
    const std::int64_t y0 = std::max<std::int64_t>(saturate_cast<std::int32_t>(r.y), 0);
    const std::int64_t x1 =
        std::min<std::int64_t>(saturate_ceil<std::int32_t>(r.x + r.width), width_);
    const std::int64_t y1 =
        std::min<std::int64_t>(saturate_ceil<std::int32_t>(r.y + r.height), height_);
    if (x0 >= x1 || y0 >= y1) continue;
    for (const PixelBox& b : drawn_) {
      const std::int64_t bx0 = std::max<std::int64_t>(x0, b.x0);
      const std::int64_t by0 = std::max<std::int64_t>(y0, b.y0);
      const std::int64_t bx1 = std::min<std::int64_t>(x1, b.x1);
      const std::int64_t by1 = std::min<std::int64_t>(y1, b.y1);
      if (bx0 >= bx1 || by0 >= by1) continue;
      for (std::int64_t y = by0; y < by1; ++y) {
        std::memset(px_.data() + (static_cast<std::size_t>(y) * width_ + bx0) * 4, 0,
                    static_cast<std::size_t>(bx1 - bx0) * 4);
      }
    }
    // Boxes now wholly clear are drawn no more.
    std::erase_if(drawn_, [&](const PixelBox& b) {
      return x0 <= b.x0 && y0 <= b.y0 && b.x1 <= x1 && b.y1 <= y1;
    });
  }
}

void SoftwareCanvas::fill_rounded_rect(Rect rect, Color color, CornerRadii radii) {
  const float w = static_cast<float>(width_), h = static_cast<float>(height_);
  if (rect.x > w || rect.x + rect.width < 0 || rect.y > h || rect.y + rect.height < 0) return;
  if (!finite_rect(rect)) return;
  const double l = rect.x, t = rect.y, r = rect.x + rect.width, b = rect.y + rect.height;
  Box box = clamp_box(l, t, r, b, width_, height_);
  if (box.empty()) return;
  const bool flat = all_radii_flat(radii);
  // A plain rectangle on whole pixels covers its pixels fully: no coverage to rasterise.
  if (flat && std::floor(l) == l && std::floor(t) == t && std::floor(r) == r &&
      std::floor(b) == b) {
    composite_box({box.x0, box.y0, box.x1, box.y1}, color);
    return;
  }
  Coverage cov{box};
  const bool ok = render_coverage(
      box,
      [&](cairo_t* cr) {
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        if (flat) {
          const double pl = pull_in(l, w), pt = pull_in(t, h);
          cairo_rectangle(cr, pl, pt, pull_in(r, w) - pl, pull_in(b, h) - pt);
        } else {
          rounded_rect_path(cr, pull_in_far(l, w), pull_in_far(t, h), pull_in_far(r, w),
                            pull_in_far(b, h), radii);
        }
        cairo_fill(cr);
      },
      cov.data, cov.stride);
  if (ok) composite_coverage(cov, color);
}

void SoftwareCanvas::stroke_rounded_rect(Rect rect, Color color, CornerRadii radii, float width) {
  if (!finite_rect(rect)) return;
  if (!(width > 0.0f) || !std::isfinite(width)) return;
  // A miter join of a right angle reaches width/√2 past the corner; be generous.
  const double m = width * 2.0 + 2.0;
  const double l = rect.x, t = rect.y, r = rect.x + rect.width, b = rect.y + rect.height;
  Box box = clamp_box(l - m, t - m, r + m, b + m, width_, height_);
  if (box.empty()) return;
  Coverage cov{box};
  const bool flat = all_radii_flat(radii);
  const bool ok = render_coverage(
      box,
      [&](cairo_t* cr) {
        set_stroke_style(cr, width);
        const double fw = width_, fh = height_;
        if (flat) {
          const double pl = pull_in(l, fw), pt = pull_in(t, fh);
          cairo_rectangle(cr, pl, pt, pull_in(r, fw) - pl, pull_in(b, fh) - pt);
        } else {
          rounded_rect_path(cr, pull_in_far(l, fw), pull_in_far(t, fh), pull_in_far(r, fw),
                            pull_in_far(b, fh), radii);
        }
        cairo_stroke(cr);
      },
      cov.data, cov.stride);
  if (ok) composite_coverage(cov, color);
}

void SoftwareCanvas::draw_line(Color color, float x1, float y1, float x2, float y2, float width) {
  if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) return;
  if (!(width > 0.0f) || !std::isfinite(width)) return;
  // The cut keeps the line's direction, so butt caps far away stay out of sight.
  double ax = x1, ay = y1, bx = x2, by = y2;
  const double band = 4096.0 + width;
  if (!clip_segment(ax, ay, bx, by, -band, -band, width_ + band, height_ + band)) return;
  const double m = width + 2.0;
  Box box = clamp_box(std::min(ax, bx) - m, std::min(ay, by) - m, std::max(ax, bx) + m,
                      std::max(ay, by) + m, width_, height_);
  if (box.empty()) return;
  Coverage cov{box};
  const bool ok = render_coverage(
      box,
      [&](cairo_t* cr) {
        set_stroke_style(cr, width);
        cairo_move_to(cr, ax, ay);
        cairo_line_to(cr, bx, by);
        cairo_stroke(cr);
      },
      cov.data, cov.stride);
  if (ok) composite_coverage(cov, color);
}

void SoftwareCanvas::draw_image_data(std::span<const std::uint8_t> bytes, std::uint32_t width,
                                     std::uint32_t height, Rect rect, float opacity) {
  // Counted without overflow: two sides near 2^31 would wrap a 64-bit product round to a
  // small count that a short buffer could match.
  const unsigned __int128 expected = static_cast<unsigned __int128>(width) * height * 4;
  if (width == 0 || height == 0 || bytes.size() != expected) {
    log_line(
        "[fenra] SoftwareCanvas::draw_image_data: refusing draw — {}×{} declared, {} bytes "
        "provided, expected {}",
        width, height, bytes.size(), decimal_text(expected));
    return;
  }
  // The image pipeline addresses source pixels in 16.16 fixed point.
  if (width >= 32768 || height >= 32768) {
    log_note("draw", "SoftwareCanvas::draw_image_data: {}×{} is too large to draw", width, height);
    return;
  }
  // Premultiply into the thread's scratch copy (truncating, as the bytes are defined).
  auto& buf = t_image_scratch;
  buf.resize(bytes.size());
  const float k = opacity * opacity_;
  for (std::size_t i = 0; i < bytes.size(); i += 4) {
    const float a = (static_cast<float>(bytes[i + 3]) / 255.0f) * k;
    for (int c = 0; c < 3; ++c) {
      const float v = static_cast<float>(bytes[i + c]) * a;
      buf[i + c] = static_cast<std::uint8_t>(std::min(255.0f, std::max(0.0f, std::trunc(v))));
    }
    buf[i + 3] =
        static_cast<std::uint8_t>(std::min(255.0f, std::max(0.0f, std::trunc(a * 255.0f))));
  }
  const std::int32_t dx = saturate_round<std::int32_t>(rect.x);
  const std::int32_t dy = saturate_round<std::int32_t>(rect.y);
  const std::int32_t dw = saturate_round<std::int32_t>(rect.width);
  const std::int32_t dh = saturate_round<std::int32_t>(rect.height);
  if (dw <= 0 || dh <= 0) return;
  const std::int64_t bx0 = std::max<std::int64_t>(dx, 0), by0 = std::max<std::int64_t>(dy, 0);
  const std::int64_t bx1 = std::min<std::int64_t>(static_cast<std::int64_t>(dx) + dw, width_);
  const std::int64_t by1 = std::min<std::int64_t>(static_cast<std::int64_t>(dy) + dh, height_);
  if (bx0 >= bx1 || by0 >= by1) return;
  pixman_image_t* src = pixman_image_create_bits(
      PIXMAN_a8b8g8r8, static_cast<int>(width), static_cast<int>(height),
      reinterpret_cast<std::uint32_t*>(buf.data()), static_cast<int>(width * 4));
  // Destination to source: (p − offset) / scale. Edges are padded, not faded: the image is
  // drawn exactly over its rounded rectangle.
  const double sx = static_cast<double>(dw) / width, sy = static_cast<double>(dh) / height;
  const int x0 = static_cast<int>(bx0), y0 = static_cast<int>(by0);
  // Source position of the first destination pixel; the composite starts its source at 0, so
  // every number handed to the image pipeline stays within the image's own extent.
  const double ox = (static_cast<double>(x0) - dx) / sx, oy = (static_cast<double>(y0) - dy) / sy;
  if (!fits_fixed(1.0 / sx) || !fits_fixed(1.0 / sy) || !fits_fixed(ox) || !fits_fixed(oy)) {
    pixman_image_unref(src);
    return;  // shrunk below a pixel or beyond what the image pipeline can address
  }
  pixman_transform_t tf;
  pixman_transform_init_identity(&tf);
  tf.matrix[0][0] = pixman_double_to_fixed(1.0 / sx);
  tf.matrix[0][2] = pixman_double_to_fixed(ox);
  tf.matrix[1][1] = pixman_double_to_fixed(1.0 / sy);
  tf.matrix[1][2] = pixman_double_to_fixed(oy);
  pixman_image_set_transform(src, &tf);
  pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
  pixman_image_set_repeat(src, PIXMAN_REPEAT_PAD);
  // Through a clip only the part within its bounding box is composited; the source keeps its
  // placement (the offset moves source and destination alike).
  std::int64_t cx0 = bx0, cy0 = by0, cx1 = bx1, cy1 = by1;
  pixman_image_t* mask = nullptr;
  if (clipped_) {
    cx0 = std::max<std::int64_t>(cx0, clip_x0_);
    cy0 = std::max<std::int64_t>(cy0, clip_y0_);
    cx1 = std::min<std::int64_t>(cx1, clip_x1_);
    cy1 = std::min<std::int64_t>(cy1, clip_y1_);
    if (cx0 < cx1 && cy0 < cy1) mask = clip_mask_image();
    if (!mask) {
      pixman_image_unref(src);
      return;
    }
  }
  pixman_image_t* dst = pixman_image_create_bits(
      PIXMAN_a8b8g8r8, static_cast<int>(width_), static_cast<int>(height_),
      reinterpret_cast<std::uint32_t*>(px_.data()), static_cast<int>(width_ * 4));
  pixman_image_composite32(
      PIXMAN_OP_OVER, src, mask, dst, static_cast<int>(cx0 - x0), static_cast<int>(cy0 - y0),
      static_cast<int>(cx0 - clip_x0_), static_cast<int>(cy0 - clip_y0_), static_cast<int>(cx0),
      static_cast<int>(cy0), static_cast<int>(cx1 - cx0), static_cast<int>(cy1 - cy0));
  note_drawn({static_cast<std::int32_t>(cx0), static_cast<std::int32_t>(cy0),
              static_cast<std::int32_t>(cx1), static_cast<std::int32_t>(cy1)});
  pixman_image_unref(dst);
  if (mask) pixman_image_unref(mask);
  pixman_image_unref(src);
}

std::unique_ptr<Canvas> SoftwareCanvas::new_layer(std::uint32_t width, std::uint32_t height) {
  auto layer = std::make_unique<SoftwareCanvas>(width, height);
  layer->scale_ = scale_;
  layer->opacity_ = opacity_;
  layer->density_ = density_;
  layer->shortened_labels_ = shortened_labels_;
  layer->set_texts_ = set_texts_;
  layer->viewport_override_ = viewport_override_
                                  ? viewport_override_
                                  : std::optional<std::pair<float, float>>(
                                        {static_cast<float>(width_), static_cast<float>(height_)});
  layer->text_ = software_text_state_for_layer(text_);
  return layer;
}

void SoftwareCanvas::blit_layer(const Canvas& layer_canvas, std::int32_t x, std::int32_t y, float) {
  const auto* layer = dynamic_cast<const SoftwareCanvas*>(&layer_canvas);
  if (!layer) programming_error("not implemented: cross-backend blit not supported");
  std::int64_t lo_x = 0, lo_y = 0, hi_x = width_, hi_y = height_;
  if (clipped_) {
    lo_x = clip_x0_;
    lo_y = clip_y0_;
    hi_x = clip_x1_;
    hi_y = clip_y1_;
  }
  const std::int64_t bx0 = std::max<std::int64_t>(x, lo_x), by0 = std::max<std::int64_t>(y, lo_y);
  const std::int64_t bx1 =
      std::min<std::int64_t>(static_cast<std::int64_t>(x) + layer->width_, hi_x);
  const std::int64_t by1 =
      std::min<std::int64_t>(static_cast<std::int64_t>(y) + layer->height_, hi_y);
  if (bx0 >= bx1 || by0 >= by1) return;
  // Laid over anything, a clear pixel leaves it as it is: only the layer's drawn boxes are
  // composited, so that its pages that hold nothing are never read.
  const auto boxes = layer->drawn_boxes();
  if (boxes.empty()) return;
  // pixman only reads the layer's pixels, so dropping const here is safe.
  auto* src_bits = const_cast<std::uint8_t*>(layer->px_.data());
  pixman_image_t* src = pixman_image_create_bits(
      PIXMAN_a8b8g8r8, static_cast<int>(layer->width_), static_cast<int>(layer->height_),
      reinterpret_cast<std::uint32_t*>(src_bits), static_cast<int>(layer->width_ * 4));
  // Within the clip's bounding box (the blit was narrowed to it above).
  pixman_image_t* mask = clipped_ ? clip_mask_image() : nullptr;
  pixman_image_t* dst = pixman_image_create_bits(
      PIXMAN_a8b8g8r8, static_cast<int>(width_), static_cast<int>(height_),
      reinterpret_cast<std::uint32_t*>(px_.data()), static_cast<int>(width_ * 4));
  for (const PixelBox& b : boxes) {
    const std::int64_t x0 = std::max<std::int64_t>(bx0, std::int64_t{x} + b.x0);
    const std::int64_t y0 = std::max<std::int64_t>(by0, std::int64_t{y} + b.y0);
    const std::int64_t x1 = std::min<std::int64_t>(bx1, std::int64_t{x} + b.x1);
    const std::int64_t y1 = std::min<std::int64_t>(by1, std::int64_t{y} + b.y1);
    if (x0 >= x1 || y0 >= y1) continue;
    const int mx = clipped_ ? static_cast<int>(x0 - clip_x0_) : 0;
    const int my = clipped_ ? static_cast<int>(y0 - clip_y0_) : 0;
    pixman_image_composite32(PIXMAN_OP_OVER, src, mask, dst, static_cast<int>(x0 - x),
                             static_cast<int>(y0 - y), mx, my, static_cast<int>(x0),
                             static_cast<int>(y0), static_cast<int>(x1 - x0),
                             static_cast<int>(y1 - y0));
    note_drawn({static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0),
                static_cast<std::int32_t>(x1), static_cast<std::int32_t>(y1)});
  }
  pixman_image_unref(dst);
  if (mask) pixman_image_unref(mask);
  pixman_image_unref(src);
}

void SoftwareCanvas::copy_to_shm(std::span<std::uint8_t> destination, bool swap) const {
  const std::size_t n = std::min(px_.size(), destination.size());
  if (!swap) {
    std::memcpy(destination.data(), px_.data(), n);
    return;
  }
  // Whole pixels only, as 32-bit words (little-endian memory R, G, B, A): exchange the low and
  // the third byte. Written word by word so the compiler can vectorise it.
  const std::size_t count = n / 4;
  const std::uint8_t* src = px_.data();
  std::uint8_t* dst = destination.data();
  for (std::size_t i = 0; i < count; ++i) {
    std::uint32_t p;
    std::memcpy(&p, src + i * 4, 4);
    p = (p & 0xFF00FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16);
    std::memcpy(dst + i * 4, &p, 4);
  }
}

}  // namespace fenra
