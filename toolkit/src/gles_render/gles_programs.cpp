// Compiles the shader programs every GLES canvas draws with, once per context, and looks up
// their uniforms; a canvas's layers share its programs. A shader that does not compile or a
// uniform that is missing stops the program: the sources are fixed, so either is a broken build
// or a broken driver.

#include "gles_render/gles_programs.h"

#include <fmt/format.h>

#include <initializer_list>
#include <string>
#include <utility>

#include "gles_render/gles_canvas_internal.h"

namespace fenra {

namespace {

// Fragment stages run at medium precision, which many GPUs (and Mesa's software rasteriser)
// evaluate in 16-bit floats: whole pixels only from 1024 px on, steps of 2 px from 2048 px.
// So nothing there is measured from a point far away. A shape's fragment gets its distances to
// the shape's four edges, worked out per vertex at full precision; the nearer edges, small
// where an edge or a corner is drawn, decide everything it draws. Texture coordinates, the
// snapshot's and a gradient's place in its table come from the vertex stage as well and reach
// the sampler untouched, at the highest precision the driver has (HIGHEST).
#define FENRA_FRAGMENT_HEAD                                           \
  "precision mediump float;\n"                                        \
  "#ifdef GL_FRAGMENT_PRECISION_HIGH\n#define HIGHEST highp\n#else\n" \
  "#define HIGHEST mediump\n#endif\n"

constexpr const char* kProjectedVs = R"(attribute vec2 a_pos;
uniform mat4 u_mvp;
varying vec2 v_uv;
void main() { v_uv = a_pos; gl_Position = u_mvp * vec4(a_pos, 0.0, 1.0); }
)";

// Textures hold their first row at the top.
constexpr const char* kTextureVs = R"(attribute vec2 a_pos;
uniform mat4 u_mvp;
varying vec2 v_uv;
void main() { v_uv = vec2(a_pos.x, 1.0 - a_pos.y); gl_Position = u_mvp * vec4(a_pos, 0.0, 1.0); }
)";

constexpr const char* kGlyphVs = R"(attribute vec2 a_pos;
attribute vec2 a_uv;
varying vec2 v_uv;
void main() { v_uv = a_uv; gl_Position = vec4(a_pos, 0.0, 1.0); }
)";

constexpr const char* kFullTargetVs = R"(attribute vec2 a_pos;
varying vec2 v_uv;
void main() { v_uv = a_pos; gl_Position = vec4(a_pos * 2.0 - 1.0, 0.0, 1.0); }
)";

// The quad is the shape of size u_size grown by a padding on each side (the same on all sides
// or one per axis). p is the place in pixels from the shape's bottom-left corner, y upward;
// v_edges holds the distances to its left, bottom, right and top edges, positive inside, and
// v_radii its radii, none above half its shorter side, all worked out here at full precision.
#define FENRA_SHAPE_VS_HEAD                                            \
  "attribute vec2 a_pos;\n"                                            \
  "uniform mat4 u_mvp;\nuniform vec2 u_size;\nuniform vec4 u_radii;\n" \
  "varying vec4 v_edges;\nvarying vec4 v_radii;\n"
#define FENRA_SHAPE_VS_PLACE(padding)                \
  "  gl_Position = u_mvp * vec4(a_pos, 0.0, 1.0);\n" \
  "  vec2 p = a_pos * (u_size + 2.0 * " padding ") - " padding ";\n"

// The shape as it is given, grown by u_pad on each side.
#define FENRA_PADDED_VS_HEAD FENRA_SHAPE_VS_HEAD "uniform float u_pad;\n"
#define FENRA_PADDED_VS_PLACE          \
  FENRA_SHAPE_VS_PLACE("u_pad")        \
  "  v_edges = vec4(p, u_size - p);\n" \
  "  v_radii = min(u_radii, 0.5 * min(u_size.x, u_size.y));\n"

constexpr const char* kRectVs = FENRA_PADDED_VS_HEAD "void main() {\n" FENRA_PADDED_VS_PLACE "}\n";

// The table runs from 0 at one end of the gradient line to 1 at the other, measured from the
// centre of the shape itself.
constexpr const char* kLinearVs = FENRA_PADDED_VS_HEAD
    "uniform vec2 u_dir;\nuniform float u_line_length;\n"
    "uniform float u_lut_domain_min;\nuniform float u_lut_domain_span;\n"
    "varying vec2 v_lut;\n"
    "void main() {\n" FENRA_PADDED_VS_PLACE
    "  float t = 0.5 + dot(p - u_size * 0.5, u_dir) / u_line_length;\n"
    "  v_lut = vec2((t - u_lut_domain_min) / u_lut_domain_span, 0.5);\n"
    "}\n";

// The place measured from the gradient's centre in radii, per axis in fractions of the box.
constexpr const char* kRadialVs = FENRA_PADDED_VS_HEAD
    "uniform vec2 u_center;\nuniform float u_radius_frac;\n"
    "varying vec2 v_from_center;\n"
    "void main() {\n" FENRA_PADDED_VS_PLACE
    "  v_from_center = (p / u_size - u_center) / max(u_radius_frac, 0.000001);\n"
    "}\n";

// The shape a drop shadow falls from is the shape grown by u_spread on each side, its radii
// grown alike; a spread that shrinks it past nothing leaves a point.
constexpr const char* kShadowVs = FENRA_SHAPE_VS_HEAD
    "uniform vec2 u_padding;\nuniform float u_spread;\n"
    "void main() {\n" FENRA_SHAPE_VS_PLACE("u_padding")
    "  vec2 grow = max(vec2(u_spread), -0.5 * u_size);\n"
    "  v_edges = vec4(p + grow, u_size - p + grow);\n"
    "  vec2 grown = u_size + 2.0 * grow;\n"
    "  v_radii = min(max(u_radii + u_spread, 0.0), 0.5 * min(grown.x, grown.y));\n"
    "}\n";

// An inset shadow falls inside the shape, from an inner shape: the shape shrunk by u_spread on
// each side (to a point at most), its radii shrunk alike, and moved by u_offset, y upward.
#define FENRA_INSET_VS_HEAD                                                    \
  FENRA_SHAPE_VS_HEAD                                                          \
  "uniform vec2 u_padding;\nuniform float u_spread;\nuniform vec2 u_offset;\n" \
  "varying vec4 v_inner_edges;\nvarying vec4 v_inner_radii;\n"
#define FENRA_INSET_VS_PLACE                                                \
  FENRA_SHAPE_VS_PLACE("u_padding")                                         \
  "  vec4 edges = vec4(p, u_size - p);\n"                                   \
  "  vec2 half_ext = 0.5 * u_size;\n"                                       \
  "  v_edges = edges;\n"                                                    \
  "  v_radii = min(u_radii, min(half_ext.x, half_ext.y));\n"                \
  "  vec2 inner_half = max(half_ext - u_spread, vec2(0.001));\n"            \
  "  vec2 margin = half_ext - inner_half;\n"                                \
  "  v_inner_edges = edges - vec4(margin + u_offset, margin - u_offset);\n" \
  "  v_inner_radii = min(max(u_radii - u_spread, 0.0), min(inner_half.x, inner_half.y));\n"

constexpr const char* kInsetVs = FENRA_INSET_VS_HEAD "void main() {\n" FENRA_INSET_VS_PLACE "}\n";

// The snapshot has the canvas's size and orientation: its coordinates are the clip-space
// position brought to 0..1.
constexpr const char* kInsetOverlayVs = FENRA_INSET_VS_HEAD
    "varying vec2 v_snapshot;\n"
    "void main() {\n" FENRA_INSET_VS_PLACE
    "  v_snapshot = gl_Position.xy * 0.5 + 0.5;\n"
    "}\n";

// e holds the distances to the left, bottom, right and top edges. Radii in the order top-left,
// top-right, bottom-right, bottom-left, each at most half the shorter side; the nearer edges
// pick the corner, and a fragment as near the one edge as the other counts as right / bottom.
// The signed distance to the rounded box is negative inside. Past the corner arcs it is the
// distance to the nearest edge itself; on an arc it is measured from the arc's centre, whose
// place the nearer edges give, so a 16-bit float keeps it exact to a fraction of a pixel.
#define FENRA_ROUNDED_DISTANCE                               \
  "float corner_radius(vec4 e, vec4 r) {\n"                  \
  "  float top = e.x < e.z ? r.x : r.y;\n"                   \
  "  float bottom = e.x < e.z ? r.w : r.z;\n"                \
  "  return e.w < e.y ? top : bottom;\n"                     \
  "}\n"                                                      \
  "float rounded_distance(vec4 e, float r) {\n"              \
  "  vec2 near = min(e.xy, e.zw);\n"                         \
  "  vec2 q = r - near;\n"                                   \
  "  if (q.x > 0.0 && q.y > 0.0) {\n"                        \
  "    float m = max(q.x, q.y);\n"                           \
  "    return m * length(q / m) - r;\n"                      \
  "  }\n"                                                    \
  "  return -min(near.x, near.y);\n"                         \
  "}\n"                                                      \
  "float box_distance(vec4 e, vec4 radii) {\n"               \
  "  return rounded_distance(e, corner_radius(e, radii));\n" \
  "}\n"

constexpr const char* kRectFs = FENRA_FRAGMENT_HEAD
    "varying vec4 v_edges;\nvarying vec4 v_radii;\n"
    "uniform vec4 u_color;\nuniform float u_stroke;\n" FENRA_ROUNDED_DISTANCE
    "void main() {\n"
    "  float d = box_distance(v_edges, v_radii);\n"
    "  float cov;\n"
    "  if (u_stroke > 0.0) cov = 1.0 - smoothstep(u_stroke * 0.5 - 1.0, u_stroke * 0.5 + 1.0, "
    "abs(d));\n"
    "  else cov = 1.0 - smoothstep(-1.0, 1.0, d);\n"
    "  float a = u_color.a * cov;\n"
    "  gl_FragColor = vec4(u_color.rgb * a, a);\n"
    "}\n";

constexpr const char* kTextureFs = FENRA_FRAGMENT_HEAD R"(varying HIGHEST vec2 v_uv;
uniform float u_opacity;
uniform sampler2D u_sampler;
void main() { gl_FragColor = texture2D(u_sampler, v_uv) * u_opacity; }
)";

constexpr const char* kGlyphFs = FENRA_FRAGMENT_HEAD R"(varying HIGHEST vec2 v_uv;
uniform vec4 u_color;
uniform float u_opacity;
uniform sampler2D u_sampler;
void main() {
  float a = u_color.a * texture2D(u_sampler, v_uv).r * u_opacity;
  gl_FragColor = vec4(u_color.rgb * a, a);
}
)";

constexpr const char* kCopyFs = FENRA_FRAGMENT_HEAD R"(varying HIGHEST vec2 v_uv;
uniform sampler2D u_sampler;
void main() { gl_FragColor = texture2D(u_sampler, v_uv); }
)";

// The fade needs only the place within the bottom few pixels, where v_uv.y is small.
constexpr const char* kFadeFs = FENRA_FRAGMENT_HEAD R"(varying HIGHEST vec2 v_uv;
uniform sampler2D u_sampler;
uniform float u_opacity;
uniform float u_fade_bottom_px;
uniform float u_height_px;
void main() {
  vec4 c = texture2D(u_sampler, v_uv);
  float fade = 1.0;
  if (u_fade_bottom_px > 0.0) fade = clamp(v_uv.y * u_height_px / u_fade_bottom_px, 0.0, 1.0);
  gl_FragColor = c * (u_opacity * fade);
}
)";

constexpr const char* kShadowFs = FENRA_FRAGMENT_HEAD
    "varying vec4 v_edges;\nvarying vec4 v_radii;\n"
    "uniform float u_sigma;\nuniform vec4 u_color;\n" FENRA_ROUNDED_DISTANCE
    "void main() {\n"
    "  float d = box_distance(v_edges, v_radii);\n"
    "  float s = max(u_sigma, 0.5);\n"
    "  float intensity = d <= 0.0 ? 1.0 : exp(-d * d / (2.0 * s * s));\n"
    "  float a = u_color.a * intensity;\n"
    "  gl_FragColor = vec4(u_color.rgb * a, a);\n"
    "}\n";

#define FENRA_INSET_BODY                                                           \
  "  float outer = 1.0 - smoothstep(-1.0, 1.0, box_distance(v_edges, v_radii));\n" \
  "  float di = box_distance(v_inner_edges, v_inner_radii);\n"                     \
  "  float s = max(u_sigma, 0.5);\n"                                               \
  "  float intensity = di >= 0.0 ? 1.0 : exp(-di * di / (2.0 * s * s));\n"         \
  "  intensity *= outer;\n"                                                        \
  "  float m = u_color.a * intensity;\n"

#define FENRA_INSET_UNIFORMS                                   \
  FENRA_FRAGMENT_HEAD                                          \
  "varying vec4 v_edges;\nvarying vec4 v_radii;\n"             \
  "varying vec4 v_inner_edges;\nvarying vec4 v_inner_radii;\n" \
  "uniform float u_sigma;\nuniform vec4 u_color;\n"

constexpr const char* kInsetFs = FENRA_INSET_UNIFORMS FENRA_ROUNDED_DISTANCE
    "void main() {\n" FENRA_INSET_BODY "  gl_FragColor = vec4(u_color.rgb * m, m);\n}\n";

constexpr const char* kInsetOverlayFs = FENRA_INSET_UNIFORMS
    "varying HIGHEST vec2 v_snapshot;\nuniform sampler2D u_snapshot;\n" FENRA_ROUNDED_DISTANCE
    "float overlay(float b, float s) {\n"
    "  return b < 0.5 ? 2.0 * b * s : 1.0 - 2.0 * (1.0 - b) * (1.0 - s);\n"
    "}\n"
    "void main() {\n" FENRA_INSET_BODY
    "  vec4 snap = texture2D(u_snapshot, v_snapshot);\n"
    "  vec3 base = snap.a > 0.0 ? snap.rgb / snap.a : vec3(0.0);\n"
    "  vec3 o = vec3(overlay(base.r, u_color.r), overlay(base.g, u_color.g),\n"
    "                overlay(base.b, u_color.b));\n"
    "  gl_FragColor = vec4(o * m, m);\n"
    "}\n";

#define FENRA_GRADIENT_HEAD                        \
  FENRA_FRAGMENT_HEAD                              \
  "varying vec4 v_edges;\nvarying vec4 v_radii;\n" \
  "uniform sampler2D u_lut;\nuniform float u_opacity;\n" FENRA_ROUNDED_DISTANCE

#define FENRA_GRADIENT_TAIL                                                      \
  "  float cov = 1.0 - smoothstep(-1.0, 1.0, box_distance(v_edges, v_radii));\n" \
  "  float a = g.a * cov * u_opacity;\n"                                         \
  "  gl_FragColor = vec4(g.rgb * a, a);\n"                                       \
  "}\n"

// The table's texture clamps to its edge entries, as the place in it is clamped to 0..1.
constexpr const char* kLinearFs = FENRA_GRADIENT_HEAD
    "varying HIGHEST vec2 v_lut;\n"
    "void main() {\n"
    "  vec4 g = texture2D(u_lut, v_lut);\n" FENRA_GRADIENT_TAIL;

constexpr const char* kRadialFs = FENRA_GRADIENT_HEAD
    "varying HIGHEST vec2 v_from_center;\n"
    "uniform float u_lut_domain_min;\nuniform float u_lut_domain_span;\n"
    "void main() {\n"
    "  HIGHEST float t = length(v_from_center);\n"
    "  HIGHEST float tl = (t - u_lut_domain_min) / u_lut_domain_span;\n"
    "  vec4 g = texture2D(u_lut, vec2(clamp(tl, 0.0, 1.0), 0.5));\n" FENRA_GRADIENT_TAIL;

GLuint compile_program(const GlesFunctions& gl, const char* vs, const char* fs,
                       std::initializer_list<std::pair<GLuint, const char*>> attributes) {
  const GLuint program = gl.CreateProgram();
  if (program == 0) fatal("create_program");
  auto stage = [&](GLenum type, const char* src, const char* label) {
    const GLuint s = gl.CreateShader(type);
    if (s == 0) fatal("create_shader");
    gl.ShaderSource(s, 1, &src, nullptr);
    gl.CompileShader(s);
    GLint ok = 0;
    gl.GetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
      char log[2048] = {};
      gl.GetShaderInfoLog(s, sizeof log, nullptr, log);
      fatal(std::string(label) + log);
    }
    return s;
  };
  const GLuint v = stage(GL_VERTEX_SHADER, vs, "VS: ");
  const GLuint f = stage(GL_FRAGMENT_SHADER, fs, "FS: ");
  gl.AttachShader(program, v);
  gl.AttachShader(program, f);
  for (const auto& [index, name] : attributes) gl.BindAttribLocation(program, index, name);
  gl.LinkProgram(program);
  GLint ok = 0;
  gl.GetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    gl.GetProgramInfoLog(program, sizeof log, nullptr, log);
    fatal(std::string("Link: ") + log);
  }
  gl.DeleteShader(v);
  gl.DeleteShader(f);
  return program;
}

GLint uniform(const GlesFunctions& gl, GLuint program, const char* name) {
  const GLint loc = gl.GetUniformLocation(program, name);
  if (loc < 0) fatal(fmt::format("uniform {} missing", name));
  return loc;
}

void delete_programs(const GlesFunctions& gl, const GlesPrograms& p) {
  for (GLuint program : {p.rect.program, p.texture.program, p.glyph_batch.program, p.copy.program,
                         p.fade.program, p.shadow.program, p.linear.program, p.radial.program,
                         p.inset.program, p.inset_overlay.program})
    if (program != 0) gl.DeleteProgram(program);
  const GLuint buffers[] = {p.quad_buffer, p.glyph_buffer};
  gl.DeleteBuffers(2, buffers);
}

std::shared_ptr<const GlesPrograms> build_programs(
    const std::shared_ptr<const GlesFunctions>& fns) {
  const GlesFunctions& gl = *fns;
  // The deleter holds the entry points, so they outlive the programs they delete.
  std::shared_ptr<GlesPrograms> p(new GlesPrograms, [fns](GlesPrograms* programs) {
    delete_programs(*fns, *programs);
    delete programs;
  });
  auto& r = p->rect;
  r.program = compile_program(gl, kRectVs, kRectFs, {{0, "a_pos"}});
  r.mvp = uniform(gl, r.program, "u_mvp");
  r.color = uniform(gl, r.program, "u_color");
  r.size = uniform(gl, r.program, "u_size");
  r.radii = uniform(gl, r.program, "u_radii");
  r.stroke = uniform(gl, r.program, "u_stroke");
  r.pad = uniform(gl, r.program, "u_pad");
  auto& t = p->texture;
  t.program = compile_program(gl, kTextureVs, kTextureFs, {{0, "a_pos"}});
  t.mvp = uniform(gl, t.program, "u_mvp");
  t.opacity = uniform(gl, t.program, "u_opacity");
  t.sampler = uniform(gl, t.program, "u_sampler");
  auto& g = p->glyph_batch;
  g.program = compile_program(gl, kGlyphVs, kGlyphFs, {{0, "a_pos"}, {1, "a_uv"}});
  g.color = uniform(gl, g.program, "u_color");
  g.opacity = uniform(gl, g.program, "u_opacity");
  g.sampler = uniform(gl, g.program, "u_sampler");
  auto& c = p->copy;
  c.program = compile_program(gl, kFullTargetVs, kCopyFs, {{0, "a_pos"}});
  c.sampler = uniform(gl, c.program, "u_sampler");
  auto& f = p->fade;
  f.program = compile_program(gl, kProjectedVs, kFadeFs, {{0, "a_pos"}});
  f.mvp = uniform(gl, f.program, "u_mvp");
  f.sampler = uniform(gl, f.program, "u_sampler");
  f.opacity = uniform(gl, f.program, "u_opacity");
  f.fade_bottom_px = uniform(gl, f.program, "u_fade_bottom_px");
  f.height_px = uniform(gl, f.program, "u_height_px");
  auto& s = p->shadow;
  s.program = compile_program(gl, kShadowVs, kShadowFs, {{0, "a_pos"}});
  s.mvp = uniform(gl, s.program, "u_mvp");
  s.size = uniform(gl, s.program, "u_size");
  s.padding = uniform(gl, s.program, "u_padding");
  s.radii = uniform(gl, s.program, "u_radii");
  s.spread = uniform(gl, s.program, "u_spread");
  s.sigma = uniform(gl, s.program, "u_sigma");
  s.color = uniform(gl, s.program, "u_color");

  for (auto* gp : {&p->linear, &p->radial}) {
    const bool linear = gp == &p->linear;
    gp->program = compile_program(gl, linear ? kLinearVs : kRadialVs,
                                  linear ? kLinearFs : kRadialFs, {{0, "a_pos"}});
    gp->mvp = uniform(gl, gp->program, "u_mvp");
    gp->lut = uniform(gl, gp->program, "u_lut");
    gp->dir_or_center = uniform(gl, gp->program, linear ? "u_dir" : "u_center");
    if (linear) gp->size = uniform(gl, gp->program, "u_size");
    gp->length_or_radius = uniform(gl, gp->program, linear ? "u_line_length" : "u_radius_frac");
    if (!linear) gp->size = uniform(gl, gp->program, "u_size");
    gp->radii = uniform(gl, gp->program, "u_radii");
    gp->pad = uniform(gl, gp->program, "u_pad");
    gp->domain_min = uniform(gl, gp->program, "u_lut_domain_min");
    gp->domain_span = uniform(gl, gp->program, "u_lut_domain_span");
    gp->opacity = uniform(gl, gp->program, "u_opacity");
  }
  for (auto* in : {&p->inset, &p->inset_overlay}) {
    const bool overlay = in == &p->inset_overlay;
    in->program = compile_program(gl, overlay ? kInsetOverlayVs : kInsetVs,
                                  overlay ? kInsetOverlayFs : kInsetFs, {{0, "a_pos"}});
    in->mvp = uniform(gl, in->program, "u_mvp");
    in->size = uniform(gl, in->program, "u_size");
    in->padding = uniform(gl, in->program, "u_padding");
    in->radii = uniform(gl, in->program, "u_radii");
    in->spread = uniform(gl, in->program, "u_spread");
    in->sigma = uniform(gl, in->program, "u_sigma");
    in->offset = uniform(gl, in->program, "u_offset");
    in->color = uniform(gl, in->program, "u_color");
    if (overlay) in->snapshot = uniform(gl, in->program, "u_snapshot");
  }

  static constexpr float kQuad[12] = {0, 0, 1, 0, 0, 1, 1, 0, 1, 1, 0, 1};
  gl.GenBuffers(1, &p->quad_buffer);
  gl.GenBuffers(1, &p->glyph_buffer);
  if (p->quad_buffer == 0 || p->glyph_buffer == 0) fatal("create_buffer");
  gl.BindBuffer(GL_ARRAY_BUFFER, p->quad_buffer);
  gl.BufferData(GL_ARRAY_BUFFER, sizeof kQuad, kQuad, GL_STATIC_DRAW);
  gl.BindBuffer(GL_ARRAY_BUFFER, 0);
  return p;
}

// The set last built, for the entry points it was built through. Its holders keep those entry
// points alive, so while the set lives no other table can take their address.
struct SharedPrograms {
  const GlesFunctions* gl = nullptr;
  std::weak_ptr<const GlesPrograms> programs;
};

}  // namespace

std::shared_ptr<const GlesPrograms> context_programs(
    const std::shared_ptr<const GlesFunctions>& gl) {
  // A context is current on one thread only, and drawn on by the loop's thread.
  thread_local SharedPrograms shared;
  if (shared.gl == gl.get())
    if (auto held = shared.programs.lock()) return held;
  auto built = build_programs(gl);
  shared = SharedPrograms{gl.get(), built};
  return built;
}

}  // namespace fenra
