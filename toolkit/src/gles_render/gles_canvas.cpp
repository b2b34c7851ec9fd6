/*
 * Implements a canvas that draws into an offscreen framebuffer with OpenGL ES and copies it to the
 * default framebuffer on present. Drawing calls rebind the target and scissor through bind_target,
 * place a quad with ortho_rect and draw it with one of the shared context programs; the programs
 * shape it from uniforms. Clipping is a single scissor box, the bounding box of the requested
 * rectangles, and the same box culls quads lying wholly outside it. Images, gradient tables and
 * the overlay snapshot are GL textures owned by the canvas and deleted in its destructor. Layers
 * are child canvases that share the context, programs and fonts.
 */
#include "gles_render/gles_canvas.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#include "canvas/segment_clip.h"
#include "gles_render/gles_canvas_internal.h"
#include "gles_render/gradient_lut.h"
#include "util/decimal.h"
#include "util/log.h"
#include "util/saturate.h"
#include "util/siphash.h"

namespace fenra {

namespace {

constexpr GLenum kRgba8 = 0x8058;

GLuint create_color_texture(const GlesFunctions& gl, bool is_gles3, std::uint32_t width,
                            std::uint32_t height) {
  GLuint tex = 0;
  gl.GenTextures(1, &tex);
  // A zero name means GL could not create the texture, which is fatal.
  if (tex == 0) fatal("create_texture");
  gl.BindTexture(GL_TEXTURE_2D, tex);
  // GLES3 gets the sized internal format and ES2 the unsized GL_RGBA. The null data pointer
  // allocates storage without contents.
  gl.TexImage2D(GL_TEXTURE_2D, 0, is_gles3 ? kRgba8 : GL_RGBA, static_cast<GLsizei>(width),
                static_cast<GLsizei>(height), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  // Nearest filtering with clamped edges: the texture is read pixel for pixel when it is presented
  // or blitted at its own size.
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  gl.BindTexture(GL_TEXTURE_2D, 0);
  return tex;
}

float round_half_away(float v) {
  // std::round sends halfway cases away from zero: 2.5 becomes 3 and -2.5 becomes -3.
  return std::round(v);
}

}  // namespace

std::uint64_t image_digest(std::span<const std::uint8_t> bytes) {
  // Every byte counts: an image redrawn with a few changed pixels must not find the texture
  // of its previous content.
  SipState s;
  // The length is hashed before the bytes, so inputs that differ only in where the bytes end get
  // different keys.
  s.write_u64(bytes.size());
  s.write(bytes.data(), bytes.size());
  return s.finish();
}

// Builds a column-major matrix. A vertex (u, v) goes to clip x = 2(x + u·w)/tw − 1 and clip y = 1
// − 2(y + (1 − v)·h)/th. For u and v in 0..1 this covers the rectangle, with v = 1 at its top edge
// y. Example: x = 0 and w = tw give scale 2 and offset −1.
std::array<float, 16> ortho_rect(float x, float y, float w, float h, float tw, float th) {
  std::array<float, 16> m{};
  const float sx = 2 * w / tw, sy = 2 * h / th;
  m[0] = sx;
  m[5] = sy;
  m[10] = 1;
  m[15] = 1;
  m[12] = 2 * x / tw - 1;
  m[13] = 1 - 2 * y / th - sy;
  return m;
}

ScissorBox scissor_box(Rect r, std::uint32_t target_height) {
  // Every figure saturates (NaN counts 0) and the flip is done in 64 bits: a rectangle far
  // outside the target, or not a number, gives a box GL can take, never a wrapped one.
  const std::int64_t fx = saturate_floor<std::int32_t>(r.x);
  const std::int64_t fy = saturate_floor<std::int32_t>(r.y);
  const std::int64_t ch = saturate_ceil<std::int32_t>(r.height);
  const std::int64_t cw = saturate_ceil<std::int32_t>(r.width);
  // GL's scissor origin is the bottom-left corner. For example, a target 100 high with y = 10 and
  // height 20 gives flipped = 70.
  const std::int64_t flipped = static_cast<std::int64_t>(target_height) - (fy + ch);
  constexpr std::int64_t kMost = std::numeric_limits<std::int32_t>::max();
  return ScissorBox{static_cast<std::int32_t>(fx),
                    static_cast<std::int32_t>(std::clamp<std::int64_t>(flipped, 0, kMost)),
                    static_cast<std::int32_t>(std::max<std::int64_t>(0, cw)),
                    static_cast<std::int32_t>(std::max<std::int64_t>(0, ch))};
}

Rect clip_bounding_box(std::span<const Rect> rects, std::uint32_t width, std::uint32_t height) {
  float x0 = std::numeric_limits<float>::infinity(), y0 = x0;
  float x1 = -std::numeric_limits<float>::infinity(), y1 = x1;
  for (const Rect& r : rects) {
    // std::fmin / fmax ignore a NaN operand.
    x0 = std::fmin(x0, r.x);
    y0 = std::fmin(y0, r.y);
    x1 = std::fmax(x1, r.x + r.width);
    y1 = std::fmax(y1, r.y + r.height);
  }
  // The box is clamped to the target. No overlap, or an empty span, gives the zero rectangle: with
  // no rects, x0 stays +inf and x1 stays −inf, so the width test fails.
  x0 = std::fmax(x0, 0.0f);
  y0 = std::fmax(y0, 0.0f);
  x1 = std::fmin(x1, static_cast<float>(width));
  y1 = std::fmin(y1, static_cast<float>(height));
  if (x1 - x0 > 0 && y1 - y0 > 0) return Rect{x0, y0, x1 - x0, y1 - y0};
  return Rect{0, 0, 0, 0};
}

bool quad_overlaps(Rect q, Rect s) {
  // The comparisons are strict, so rectangles that only touch at an edge do not overlap.
  return q.x < s.x + s.width && q.x + q.width > s.x && q.y < s.y + s.height && q.y + q.height > s.y;
}

// ---- set-up

GlesCanvas::GlesCanvas(std::shared_ptr<const GlesFunctions> gl, bool is_gles3, std::uint32_t width,
                       std::uint32_t height)
    : Canvas(width, height), gl_(std::move(gl)), is_gles3_(is_gles3) {
  // Order matters: the programs must exist and the framebuffer must be bound before blending is
  // set and the first clear is made.
  primary_ = primary_font();
  programs_ = context_programs(gl_);
  create_target("FBO incomplete");
  const auto& g = *gl_;
  g.Enable(GL_BLEND);
  // Premultiplied-alpha blending; every colour this canvas writes is premultiplied to match.
  g.BlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  g.Viewport(0, 0, static_cast<GLsizei>(width_), static_cast<GLsizei>(height_));
  g.ClearColor(0, 0, 0, 0);
  g.Clear(GL_COLOR_BUFFER_BIT);
  create_atlas();
}

GlesCanvas::GlesCanvas(LayerTag, const GlesCanvas& parent, std::uint32_t width,
                       std::uint32_t height)
    : Canvas(width, height),
      gl_(parent.gl_),
      is_gles3_(parent.is_gles3_),
      programs_(parent.programs_),
      primary_(parent.primary_),
      theme_fonts_(parent.theme_fonts_) {
  create_target("sub-FBO incomplete");
  create_atlas();
  scale_ = parent.scale_;
  opacity_ = parent.opacity_;
  density_ = parent.density_;
  shortened_labels_ = parent.shortened_labels_;
  set_texts_ = parent.set_texts_;
  // A layer inherits its parent's override, or failing that the parent's size, so layers nested at
  // any depth carry the outermost size given.
  viewport_override_ =
      parent.viewport_override_
          ? parent.viewport_override_
          : std::make_optional(std::pair<float, float>(static_cast<float>(parent.width_),
                                                       static_cast<float>(parent.height_)));
}

void GlesCanvas::create_target(std::string_view incomplete) {
  const auto& g = *gl_;
  g.GenFramebuffers(1, &framebuffer_);
  if (framebuffer_ == 0) fatal("create_framebuffer");
  color_texture_ = create_color_texture(g, is_gles3_, width_, height_);
  g.BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  g.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color_texture_, 0);
  const GLenum status = g.CheckFramebufferStatus(GL_FRAMEBUFFER);
  // The framebuffer status is reported in hex with the caller's label.
  if (status != GL_FRAMEBUFFER_COMPLETE) fatal(fmt::format("{}: 0x{:x}", incomplete, status));
}

GlesCanvas::~GlesCanvas() {
  const auto& g = *gl_;
  g.DeleteFramebuffers(1, &framebuffer_);
  g.DeleteTextures(1, &color_texture_);
  drop_aux();
  glyphs_.clear();
  g.DeleteTextures(1, &atlas_);
  for (auto& [key, tex] : images_) g.DeleteTextures(1, &tex);
  for (auto& [key, tex] : luts_) g.DeleteTextures(1, &tex);
  images_.clear();
}

// ---- target, clip

void GlesCanvas::bind_target() {
  const auto& g = *gl_;
  g.BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  g.Viewport(0, 0, static_cast<GLsizei>(width_), static_cast<GLsizei>(height_));
  // Other calls change the framebuffer, viewport and scissor, so every drawing call restores all
  // three from the canvas state here.
  if (scissor_on_) {
    g.Enable(GL_SCISSOR_TEST);
    const ScissorBox b = scissor_box(scissor_, height_);
    g.Scissor(b.x, b.y, b.w, b.h);
  } else {
    g.Disable(GL_SCISSOR_TEST);
  }
}

void GlesCanvas::set_clip_rects(std::vector<Rect> rects) {
  bind_target();
  if (rects.empty()) {
    clear_clip();
    return;
  }
  scissor_ = clip_bounding_box(rects, width_, height_);
  scissor_on_ = true;
  gl_->Enable(GL_SCISSOR_TEST);
  if (scissor_.width > 0) {
    const ScissorBox b = scissor_box(scissor_, height_);
    gl_->Scissor(b.x, b.y, b.w, b.h);
  } else {
    // An empty bounding box still enables the scissor, with a zero-size box, so nothing is drawn
    // while this clip holds.
    gl_->Scissor(0, static_cast<GLint>(height_), 0, 0);
  }
}

std::vector<Rect> GlesCanvas::clip_rects() const {
  // The clip is reported as the single bounding box, not as the rectangles that were passed in.
  if (!scissor_on_) return {};
  return {scissor_};
}

void GlesCanvas::clear_clip() {
  gl_->Disable(GL_SCISSOR_TEST);
  scissor_on_ = false;
}

bool GlesCanvas::culled(Rect quad) const {
  return scissor_on_ && !quad_overlaps(quad, scissor_);
}

// ---- shapes

void GlesCanvas::draw_quad() {
  const auto& g = *gl_;
  g.BindBuffer(GL_ARRAY_BUFFER, programs_->quad_buffer);
  g.EnableVertexAttribArray(0);
  g.DisableVertexAttribArray(1);
  // Attribute 0 takes two floats per vertex with an 8-byte stride, and attribute 1 is disabled,
  // across six vertices forming two triangles.
  g.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
  g.DrawArrays(GL_TRIANGLES, 0, 6);
  g.BindBuffer(GL_ARRAY_BUFFER, 0);
}

void GlesCanvas::clear(Color color) {
  bind_target();
  const Color c = usable(color, 1.0f);
  // The clear colour is premultiplied, matching the blend function.
  gl_->ClearColor(c.r * c.a, c.g * c.a, c.b * c.a, c.a);
  gl_->Clear(GL_COLOR_BUFFER_BIT);
}

void GlesCanvas::clear_rects(std::span<const Rect> rects) {
  bind_target();
  const auto& g = *gl_;
  // Each rectangle gets its own scissor, ignoring the current clip; the final bind_target restores
  // the clip.
  g.Enable(GL_SCISSOR_TEST);
  g.ClearColor(0, 0, 0, 0);
  for (const Rect& r : rects) {
    const float cw = std::ceil(r.width), ch = std::ceil(r.height);
    // The test is written negated so that NaN sizes are skipped too.
    if (!(cw >= 1 && ch >= 1)) continue;
    const ScissorBox b = scissor_box(r, height_);
    g.Scissor(b.x, b.y, b.w, b.h);
    g.Clear(GL_COLOR_BUFFER_BIT);
  }
  bind_target();
}

void GlesCanvas::fill_quad(Rect quad, Color color, CornerRadii radii, float stroke, float pad) {
  // The quad is culled before any GL state is touched.
  if (culled(quad)) return;
  bind_target();
  const auto& g = *gl_;
  const auto& p = programs_->rect;
  const Color c = usable(color, opacity_);
  g.UseProgram(p.program);
  const auto m = ortho_rect(quad.x, quad.y, quad.width, quad.height, static_cast<float>(width_),
                            static_cast<float>(height_));
  g.UniformMatrix4fv(p.mvp, 1, GL_FALSE, m.data());
  g.Uniform4f(p.color, c.r, c.g, c.b, c.a);
  // The size uniform excludes the pad on both sides, so the program receives the shape's own size.
  g.Uniform2f(p.size, quad.width - 2 * pad, quad.height - 2 * pad);
  g.Uniform4f(p.radii, radii.top_left, radii.top_right, radii.bottom_right, radii.bottom_left);
  g.Uniform1f(p.stroke, stroke);
  g.Uniform1f(p.pad, pad);
  draw_quad();
}

void GlesCanvas::fill_rounded_rect(Rect r, Color color, CornerRadii radii) {
  // The quad grows by 1 on each side and pad is 1. For example, r.width 50 gives a quad 52 wide
  // and a size uniform of 52 − 2 = 50.
  fill_quad(Rect{r.x - 1, r.y - 1, r.width + 2, r.height + 2}, color, radii, 0, 1);
}

void GlesCanvas::stroke_rounded_rect(Rect r, Color color, CornerRadii radii, float width) {
  // Half the stroke width plus 1. For example, width 2 gives pad 2, a quad 4 wider than r, and a
  // size uniform equal to r.width.
  const float pad = width * 0.5f + 1;
  fill_quad(Rect{r.x - pad, r.y - pad, r.width + 2 * pad, r.height + 2 * pad}, color, radii, width,
            pad);
}

void GlesCanvas::draw_line(Color color, float x1, float y1, float x2, float y2, float width) {
  const float dx = x2 - x1, dy = y2 - y1;
  const float length = std::sqrt(dx * dx + dy * dy);
  // The test is written negated so that a NaN length also returns.
  if (!(length >= 0.1f)) return;
  // Nearly horizontal or vertical lines become one rectangle, width thick, centred on the smaller
  // coordinate.
  if (std::fabs(dy) < 0.1f) {
    fill_rounded_rect(Rect{std::min(x1, x2), std::min(y1, y2) - width / 2, std::fabs(dx), width},
                      color, {});
  } else if (std::fabs(dx) < 0.1f) {
    fill_rounded_rect(Rect{std::min(x1, x2) - width / 2, std::min(y1, y2), width, std::fabs(dy)},
                      color, {});
  } else {
    // A slanted line is a row of squares a pixel apart, over the part of it that can reach
    // the canvas only: ends far outside it, or a width that is not a number, never make the
    // count of squares run away.
    if (!(width > 0) || !std::isfinite(width)) return;
    const double W = width_, H = height_, band = width / 2.0 + 1;
    double ax = x1, ay = y1, bx = x2, by = y2;
    // The segment is clipped to the canvas grown by band, so squares that could still touch the
    // canvas are kept.
    if (!clip_segment(ax, ay, bx, by, -band, -band, W + band, H + band)) return;
    const auto sx = static_cast<float>(ax), sy = static_cast<float>(ay);
    const float sdx = static_cast<float>(bx) - sx, sdy = static_cast<float>(by) - sy;
    const float cut = std::sqrt(sdx * sdx + sdy * sdy);
    // Only a line much wider than the canvas reaches the bound; its squares still overlap.
    const int most = saturate_cast<int>(4 * (W + H) + 4);
    const int steps = std::min(saturate_ceil<int>(cut), most);
    // With cut 10.3, steps is 11, which is ≥ cut, so spacing is 1 and t runs from 0 to 10/10.3.
    // With the step count capped, the squares spread out evenly over the whole cut.
    const float spacing = static_cast<float>(steps) >= cut ? 1.0f : cut / static_cast<float>(steps);
    for (int i = 0; i < steps; ++i) {
      const float t = static_cast<float>(i) * spacing / cut;
      fill_rounded_rect(Rect{sx + sdx * t - width / 2, sy + sdy * t - width / 2, width, width},
                        color, {});
    }
  }
}

void GlesCanvas::draw_shadow(Rect r, const Shadow& s, CornerRadii radii) {
  // NaN and negative blur or spread count as 0 when sizing the quad.
  auto nz = [](float v) { return std::isnan(v) ? 0.0f : std::max(v, 0.0f); };
  // For example, blur 8 and spread 2 give pad 11.
  const float pad = nz(s.blur) + nz(s.spread) + 1;
  const Rect quad{r.x + s.dx - pad, r.y + s.dy - pad, r.width + 2 * pad, r.height + 2 * pad};
  if (culled(quad)) return;
  bind_target();
  const auto& g = *gl_;
  const auto& p = programs_->shadow;
  const Color c = usable(s.color, opacity_);
  g.UseProgram(p.program);
  const auto m = ortho_rect(quad.x, quad.y, quad.width, quad.height, static_cast<float>(width_),
                            static_cast<float>(height_));
  g.UniformMatrix4fv(p.mvp, 1, GL_FALSE, m.data());
  g.Uniform2f(p.size, r.width, r.height);
  g.Uniform2f(p.padding, pad, pad);
  g.Uniform4f(p.radii, radii.top_left, radii.top_right, radii.bottom_right, radii.bottom_left);
  g.Uniform1f(p.spread, s.spread);
  // Sigma is half the blur, never below 0.5.
  g.Uniform1f(p.sigma, std::max(s.blur * 0.5f, 0.5f));
  g.Uniform4f(p.color, c.r, c.g, c.b, c.a);
  draw_quad();
}

GLuint GlesCanvas::lut_texture(std::span<const std::uint8_t> table) {
  SipState st;
  // Identical tables share one texture, found by a hash of the length and the bytes. These
  // textures stay until the destructor.
  st.write_u64(table.size());
  st.write(table.data(), table.size());
  const std::uint64_t key = st.finish();
  if (auto it = luts_.find(key); it != luts_.end()) return it->second;
  const auto& g = *gl_;
  GLuint tex = 0;
  g.GenTextures(1, &tex);
  if (tex == 0) fatal("gradient LUT texture");
  g.ActiveTexture(GL_TEXTURE0);
  g.BindTexture(GL_TEXTURE_2D, tex);
  // One row kGradientLutEntries wide, so table must hold that many RGBA texels.
  g.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(kGradientLutEntries), 1, 0, GL_RGBA,
               GL_UNSIGNED_BYTE, table.data());
  // Linear filtering interpolates between neighbouring table entries.
  g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  g.BindTexture(GL_TEXTURE_2D, 0);
  luts_[key] = tex;
  return tex;
}

void GlesCanvas::draw_gradient(Rect r, const GlesPrograms::Gradient& p,
                               std::span<const std::uint8_t> table, CornerRadii radii, float a,
                               float b, float length_or_radius) {
  const Rect quad{r.x - 1, r.y - 1, r.width + 2, r.height + 2};
  if (culled(quad)) return;
  // The lookup comes first because uploading binds and unbinds a texture on unit 0, which is
  // rebound below.
  const GLuint tex = lut_texture(table);
  bind_target();
  const auto& g = *gl_;
  g.ActiveTexture(GL_TEXTURE0);
  g.BindTexture(GL_TEXTURE_2D, tex);
  g.UseProgram(p.program);
  const auto m = ortho_rect(quad.x, quad.y, quad.width, quad.height, static_cast<float>(width_),
                            static_cast<float>(height_));
  g.UniformMatrix4fv(p.mvp, 1, GL_FALSE, m.data());
  g.Uniform1i(p.lut, 0);
  g.Uniform2f(p.dir_or_center, a, b);
  g.Uniform1f(p.length_or_radius, length_or_radius);
  g.Uniform2f(p.size, r.width, r.height);
  g.Uniform4f(p.radii, radii.top_left, radii.top_right, radii.bottom_right, radii.bottom_left);
  g.Uniform1f(p.pad, 1);
  g.Uniform1f(p.domain_min, kGradientLutMin);
  g.Uniform1f(p.domain_span, kGradientLutSpan);
  // A gradient inside a translucent container fades with it, as every other shape does.
  g.Uniform1f(p.opacity, opacity_);
  draw_quad();
  g.BindTexture(GL_TEXTURE_2D, 0);
}

bool GlesCanvas::fill_gradient(Rect rect, const Paint& paint, CornerRadii radii) {
  if (const auto* linear = std::get_if<Paint::Linear>(&paint.kind)) {
    fill_linear_gradient(rect, *linear, radii);
    return true;
  }
  if (const auto* radial = std::get_if<Paint::Radial>(&paint.kind)) {
    fill_radial_gradient(rect, *radial, radii);
    return true;
  }
  return false;
}

void GlesCanvas::fill_linear_gradient(Rect r, const Paint::Linear& gradient, CornerRadii radii) {
  const GradientLut table = build_gradient_lut(gradient.stops, gradient.space);
  const float theta = gradient.angle_deg * 0.017453292f;
  // The gradient length is the rectangle projected onto the direction (sin θ, −cos θ). At 90° that
  // direction is (1, 0), left to right, and the length is r.width; at 0° it points up and the
  // length is r.height.
  float length = std::fabs(r.width * std::sin(theta)) + std::fabs(r.height * std::cos(theta));
  // The negated test also catches NaN, so the length is never zero or NaN.
  if (!(std::fabs(length) >= 0.001f)) length = 0.001f;
  draw_gradient(r, programs_->linear, table.bytes, radii, std::sin(theta), -std::cos(theta),
                length);
}

void GlesCanvas::fill_radial_gradient(Rect r, const Paint::Radial& gradient, CornerRadii radii) {
  const GradientLut table = build_gradient_lut(gradient.stops, gradient.space);
  draw_gradient(r, programs_->radial, table.bytes, radii, gradient.center_x, gradient.center_y,
                gradient.radius);
}

void GlesCanvas::drop_aux() {
  if (aux_framebuffer_) gl_->DeleteFramebuffers(1, &aux_framebuffer_);
  if (aux_texture_) gl_->DeleteTextures(1, &aux_texture_);
  // Both names are reset, so the next overlay shadow creates them again.
  aux_framebuffer_ = aux_texture_ = 0;
}

void GlesCanvas::draw_inset_shadow(Rect r, const Shadow& s, CornerRadii radii) {
  const Rect quad{r.x - 1, r.y - 1, r.width + 2, r.height + 2};
  if (culled(quad)) return;
  const auto& g = *gl_;
  const float sigma = std::max(s.blur * 0.5f, 0.5f);
  const Color c = usable(s.color, opacity_);
  const bool overlay = s.blend == BlendMode::Overlay;
  // An overlay needs the destination's colour as a texture input, which fixed-function blending
  // cannot supply.
  if (overlay) {
    // The snapshot target is created on first use, sized like the canvas; resize drops it.
    if (!aux_framebuffer_) {
      g.GenFramebuffers(1, &aux_framebuffer_);
      if (aux_framebuffer_ == 0) fatal("aux_a FBO");
      aux_texture_ = create_color_texture(g, is_gles3_, width_, height_);
      g.BindFramebuffer(GL_FRAMEBUFFER, aux_framebuffer_);
      g.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, aux_texture_, 0);
      const GLenum status = g.CheckFramebufferStatus(GL_FRAMEBUFFER);
      if (status != GL_FRAMEBUFFER_COMPLETE)
        fatal(fmt::format("aux_a FBO incomplete: 0x{:x}", status));
    }
    // Snapshot what lies under the quad, pixel for pixel, for the overlay's base colour.
    float x0 = std::max(quad.x, 0.0f), y0 = std::max(quad.y, 0.0f);
    float x1 = std::min(quad.x + quad.width, static_cast<float>(width_));
    float y1 = std::min(quad.y + quad.height, static_cast<float>(height_));
    if (scissor_on_) {
      x0 = std::max(x0, scissor_.x);
      y0 = std::max(y0, scissor_.y);
      x1 = std::min(x1, scissor_.x + scissor_.width);
      y1 = std::min(y1, scissor_.y + scissor_.height);
    }
    // Only whole pixels are copied; a region under one pixel in either direction copies nothing.
    const float rw = std::floor(x1 - x0), rh = std::floor(y1 - y0);
    if (rw > 0 && rh > 0) {
      g.BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
      g.BindTexture(GL_TEXTURE_2D, aux_texture_);
      const auto fx = static_cast<GLint>(std::floor(x0));
      // The region's y is flipped to GL's bottom-left origin.
      const auto fy =
          static_cast<GLint>(height_) - static_cast<GLint>(std::floor(y0)) - static_cast<GLint>(rh);
      // The copy goes from the target to the same position in the aux texture, so canvas and
      // snapshot coordinates match.
      g.CopyTexSubImage2D(GL_TEXTURE_2D, 0, fx, fy, fx, fy, static_cast<GLsizei>(rw),
                          static_cast<GLsizei>(rh));
      g.BindTexture(GL_TEXTURE_2D, 0);
    }
  }
  bind_target();
  switch (s.blend) {
    case BlendMode::PlusLighter:
      g.BlendFunc(GL_ONE, GL_ONE);
      break;
    case BlendMode::Multiply:
      // Multiply keeps the destination where the mask is 0: source x destination plus the
      // destination's uncovered share. (DST_COLOR, ZERO) alone would blacken the whole quad
      // wherever the shadow is absent.
      g.BlendFuncSeparate(GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      break;
    case BlendMode::Screen:
      g.BlendFunc(GL_ONE_MINUS_DST_COLOR, GL_ONE);
      break;
    // Normal and Overlay keep the premultiplied blend set in the constructor.
    default:
      break;
  }
  const auto& p = overlay ? programs_->inset_overlay : programs_->inset;
  g.UseProgram(p.program);
  const auto m = ortho_rect(quad.x, quad.y, quad.width, quad.height, static_cast<float>(width_),
                            static_cast<float>(height_));
  g.UniformMatrix4fv(p.mvp, 1, GL_FALSE, m.data());
  g.Uniform2f(p.size, r.width, r.height);
  g.Uniform2f(p.padding, 1, 1);
  g.Uniform4f(p.radii, radii.top_left, radii.top_right, radii.bottom_right, radii.bottom_left);
  g.Uniform1f(p.spread, s.spread);
  g.Uniform1f(p.sigma, sigma);
  g.Uniform2f(p.offset, s.dx, s.dy);
  g.Uniform4f(p.color, c.r, c.g, c.b, c.a);
  if (overlay) {
    g.ActiveTexture(GL_TEXTURE0);
    g.BindTexture(GL_TEXTURE_2D, aux_texture_);
    g.Uniform1i(p.snapshot, 0);
  }
  draw_quad();
  if (overlay) g.BindTexture(GL_TEXTURE_2D, 0);
  // Only the modes that changed the blend function restore it.
  if (s.blend != BlendMode::Normal && !overlay) g.BlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

// ---- images

GLuint GlesCanvas::upload_rgba_texture(std::span<const std::uint8_t> data, std::uint32_t width,
                                       std::uint32_t height) {
  const auto& g = *gl_;
  static constexpr std::uint8_t kClear[4] = {0, 0, 0, 0};
  // Computed in 128 bits, so the product of two 32-bit sides cannot wrap.
  const unsigned __int128 expected = static_cast<unsigned __int128>(width) * height * 4;
  const std::uint8_t* pixels = data.data();
  if (width < 1 || height < 1 || width > 0x7fffffff || height > 0x7fffffff ||
      data.size() != expected) {
    log_line(
        "[fenra] upload_rgba_texture: refusing malformed upload — {}×{} declared, {} bytes "
        "provided, expected {}",
        width, height, data.size(), decimal_text(expected));
    // Malformed input is replaced by one transparent pixel, so the caller still gets a usable
    // texture name.
    width = height = 1;
    pixels = kClear;
  }
  GLuint tex = 0;
  g.GenTextures(1, &tex);
  if (tex == 0) fatal("create_texture");
  g.BindTexture(GL_TEXTURE_2D, tex);
  g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  g.TexImage2D(GL_TEXTURE_2D, 0, is_gles3_ ? kRgba8 : GL_RGBA, static_cast<GLsizei>(width),
               static_cast<GLsizei>(height), 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  g.BindTexture(GL_TEXTURE_2D, 0);
  return tex;
}

void GlesCanvas::draw_texture_quad(GLuint texture, Rect rect, float opacity) {
  const auto& g = *gl_;
  const auto& p = programs_->texture;
  g.UseProgram(p.program);
  const auto m = ortho_rect(round_half_away(rect.x), round_half_away(rect.y),
                            round_half_away(rect.width), round_half_away(rect.height),
                            static_cast<float>(width_), static_cast<float>(height_));
  g.UniformMatrix4fv(p.mvp, 1, GL_FALSE, m.data());
  g.Uniform1f(p.opacity, opacity);
  g.ActiveTexture(GL_TEXTURE0);
  g.BindTexture(GL_TEXTURE_2D, texture);
  g.Uniform1i(p.sampler, 0);
  draw_quad();
  g.BindTexture(GL_TEXTURE_2D, 0);
}

void GlesCanvas::draw_image_data(std::span<const std::uint8_t> bytes, std::uint32_t width,
                                 std::uint32_t height, Rect rect, float opacity) {
  // Counted without overflow: width x height x 4 of two 32-bit sides needs 66 bits, and a
  // product wrapped round to a small count could match a short buffer.
  const unsigned __int128 expected = static_cast<unsigned __int128>(width) * height * 4;
  if (width == 0 || height == 0 || bytes.size() != expected) {
    log_line(
        "[fenra] GlesCanvas::draw_image_data: refusing draw — {}×{} declared, {} bytes "
        "provided, expected {}",
        width, height, bytes.size(), decimal_text(expected));
    return;
  }
  bind_target();
  const ImageKey key{width, height, image_digest(bytes)};
  GLuint tex = 0;
  if (auto it = images_.find(key); it != images_.end()) {
    tex = it->second;
    image_queue_.erase(std::find(image_queue_.begin(), image_queue_.end(), key));
    // A cache hit moves the key to the back, which keeps the queue in least-recently-used order.
    image_queue_.push_back(key);
  } else {
    std::vector<std::uint8_t> pre(bytes.begin(), bytes.end());
    // Each colour is premultiplied with rounding. For example, 200 with alpha 128 gives (25600 +
    // 127) / 255 = 100.
    for (std::size_t i = 0; i < pre.size(); i += 4) {
      const unsigned a = pre[i + 3];
      for (int c = 0; c < 3; ++c)
        pre[i + c] = static_cast<std::uint8_t>((pre[i + c] * a + 127) / 255);
    }
    tex = upload_rgba_texture(pre, width, height);
    images_[key] = tex;
    // The budget counts width × height × 4 bytes per image, the same figure used when evicting.
    image_bytes_ += bytes.size();
    image_queue_.push_back(key);
    // The image just added is never evicted: one image above the budget stays cached alone.
    while (image_queue_.size() >= 2 && image_bytes_ > kImageCacheBudget) {
      // The front of the queue is the least recently used image.
      const ImageKey old = image_queue_.front();
      image_queue_.pop_front();
      auto it = images_.find(old);
      const std::uint64_t sz = static_cast<std::uint64_t>(old.w) * old.h * 4;
      // The subtraction stops at 0 rather than wrapping.
      image_bytes_ = image_bytes_ > sz ? image_bytes_ - sz : 0;
      gl_->DeleteTextures(1, &it->second);
      images_.erase(it);
    }
  }
  // The canvas opacity multiplies the call's opacity.
  draw_texture_quad(tex, rect, opacity_ * opacity);
}

void GlesCanvas::draw_texture(std::uint32_t texture, Rect rect, float opacity) {
  bind_target();
  draw_texture_quad(texture, rect, opacity_ * opacity);
}

// ---- layers, resize, presentation

std::unique_ptr<Canvas> GlesCanvas::new_layer(std::uint32_t width, std::uint32_t height) {
  return std::unique_ptr<Canvas>(new GlesCanvas(LayerTag{}, *this, width, height));
}

void GlesCanvas::blit_layer(const Canvas& layer_canvas, std::int32_t x, std::int32_t y,
                            float bottom_fade) {
  // Layers are made by the canvas they are blitted onto, so they are always of its kind.
  if (layer_canvas.kind() != CanvasKind::Gles)
    log_line_and_abort("not implemented: cross-backend blit not supported");
  const auto& layer = static_cast<const GlesCanvas&>(layer_canvas);
  bind_target();
  const auto& g = *gl_;
  const auto& p = programs_->fade;
  const float lw = static_cast<float>(layer.width_), lh = static_cast<float>(layer.height_);
  g.UseProgram(p.program);
  const auto m = ortho_rect(static_cast<float>(x), static_cast<float>(y), lw, lh,
                            static_cast<float>(width_), static_cast<float>(height_));
  g.UniformMatrix4fv(p.mvp, 1, GL_FALSE, m.data());
  // The layer was drawn with the opacity in force already; applying it again here would
  // make a scroll inside a translucent container fainter than the same content drawn direct.
  g.Uniform1f(p.opacity, 1.0f);
  // The fade is clamped to between 0 and the layer's height.
  g.Uniform1f(p.fade_bottom_px, std::clamp(bottom_fade, 0.0f, lh));
  g.Uniform1f(p.height_px, lh);
  g.ActiveTexture(GL_TEXTURE0);
  g.BindTexture(GL_TEXTURE_2D, layer.color_texture_);
  g.Uniform1i(p.sampler, 0);
  draw_quad();
  g.BindTexture(GL_TEXTURE_2D, 0);
}

void GlesCanvas::resize(std::uint32_t width, std::uint32_t height) {
  // Any real size change loses the contents: the new texture starts transparent.
  if (width == width_ && height == height_) return;
  width_ = width;
  height_ = height;
  const auto& g = *gl_;
  g.DeleteTextures(1, &color_texture_);
  color_texture_ = create_color_texture(g, is_gles3_, width, height);
  g.BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  g.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color_texture_, 0);
  g.Viewport(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
  g.ClearColor(0, 0, 0, 0);
  const bool scissor = scissor_on_;
  // The scissor is turned off so the clear covers the whole texture. scissor_on_ is kept, and
  // bind_target turns the scissor back on.
  g.Disable(GL_SCISSOR_TEST);
  g.Clear(GL_COLOR_BUFFER_BIT);
  drop_aux();
  if (scissor) bind_target();
}

void GlesCanvas::present() {
  const auto& g = *gl_;
  const auto& p = programs_->copy;
  g.BindFramebuffer(GL_FRAMEBUFFER, 0);
  g.UseProgram(p.program);
  g.Viewport(0, 0, static_cast<GLsizei>(width_), static_cast<GLsizei>(height_));
  g.Disable(GL_SCISSOR_TEST);
  // Blending is off, so the target's pixels, alpha included, reach the default framebuffer
  // unchanged.
  g.Disable(GL_BLEND);
  g.ActiveTexture(GL_TEXTURE0);
  g.BindTexture(GL_TEXTURE_2D, color_texture_);
  g.Uniform1i(p.sampler, 0);
  draw_quad();
  g.BindTexture(GL_TEXTURE_2D, 0);
  g.Enable(GL_BLEND);
  // Clearing the flag keeps a clip from carrying into the next frame.
  scissor_on_ = false;
  g.UseProgram(0);
  // The offscreen framebuffer is left bound for the next drawing call.
  g.BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
}

std::vector<std::uint8_t> GlesCanvas::read_pixels() {
  const auto& g = *gl_;
  g.BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  const std::size_t row = std::size_t{width_} * 4;
  std::vector<std::uint8_t> up(row * height_), out(row * height_);
  // Pack alignment 1 gives rows of exactly width × 4 bytes; it is set back to GL's default of 4
  // afterwards.
  g.PixelStorei(GL_PACK_ALIGNMENT, 1);
  g.ReadPixels(0, 0, static_cast<GLsizei>(width_), static_cast<GLsizei>(height_), GL_RGBA,
               GL_UNSIGNED_BYTE, up.data());
  g.PixelStorei(GL_PACK_ALIGNMENT, 4);
  // GL's first row is the bottom one.
  for (std::uint32_t y = 0; y < height_; ++y)
    std::memcpy(out.data() + y * row, up.data() + (height_ - 1 - y) * row, row);
  return out;
}

}  // namespace fenra
