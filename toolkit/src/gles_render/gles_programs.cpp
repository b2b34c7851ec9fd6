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

constexpr const char* kProjectedVs = R"(attribute vec2 a_pos;
uniform mat4 u_mvp;
varying vec2 v_uv;
void main() { v_uv = a_pos; gl_Position = u_mvp * vec4(a_pos, 0.0, 1.0); }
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

// Radii in the order top-left, top-right, bottom-right, bottom-left; c is measured from the
// centre with y upward, so c.y > 0 is the top half; c on an axis counts as right / bottom.
#define FENRA_CORNER_RADIUS                                       \
  "float corner_radius(vec2 c, vec4 r) {\n"                       \
  "  float top = c.x < 0.0 ? r.x : r.y;\n"                        \
  "  float bottom = c.x < 0.0 ? r.w : r.z;\n"                     \
  "  return c.y > 0.0 ? top : bottom;\n"                          \
  "}\n"                                                           \
  "float rounded_distance(vec2 c, vec2 half_ext, float r) {\n"    \
  "  vec2 q = abs(c) - (half_ext - r);\n"                         \
  "  return min(max(q.x, q.y), 0.0) + length(max(q, 0.0)) - r;\n" \
  "}\n"

constexpr const char* kRectFs =
    "precision mediump float;\n"
    "varying vec2 v_uv;\n"
    "uniform vec4 u_color;\nuniform vec2 u_size;\nuniform vec4 u_radii;\n"
    "uniform float u_stroke;\nuniform float u_pad;\n" FENRA_CORNER_RADIUS
    "void main() {\n"
    "  float maxr = max(max(u_radii.x, u_radii.y), max(u_radii.z, u_radii.w));\n"
    "  if (maxr <= 0.0 && u_stroke <= 0.0 && u_pad <= 0.0) {\n"
    "    gl_FragColor = vec4(u_color.rgb * u_color.a, u_color.a);\n"
    "    return;\n"
    "  }\n"
    "  vec2 p = v_uv * (u_size + 2.0 * u_pad) - u_pad;\n"
    "  vec2 c = p - u_size * 0.5;\n"
    "  float r = min(corner_radius(c, u_radii), min(u_size.x, u_size.y) * 0.5);\n"
    "  float d = rounded_distance(c, u_size * 0.5, r);\n"
    "  float cov;\n"
    "  if (u_stroke > 0.0) cov = 1.0 - smoothstep(u_stroke * 0.5 - 1.0, u_stroke * 0.5 + 1.0, "
    "abs(d));\n"
    "  else cov = 1.0 - smoothstep(-1.0, 1.0, d);\n"
    "  float a = u_color.a * cov;\n"
    "  gl_FragColor = vec4(u_color.rgb * a, a);\n"
    "}\n";

constexpr const char* kTextureFs = R"(precision mediump float;
varying vec2 v_uv;
uniform float u_opacity;
uniform sampler2D u_sampler;
void main() { gl_FragColor = texture2D(u_sampler, vec2(v_uv.x, 1.0 - v_uv.y)) * u_opacity; }
)";

constexpr const char* kGlyphFs = R"(precision mediump float;
varying vec2 v_uv;
uniform vec4 u_color;
uniform float u_opacity;
uniform sampler2D u_sampler;
void main() {
  float a = u_color.a * texture2D(u_sampler, v_uv).r * u_opacity;
  gl_FragColor = vec4(u_color.rgb * a, a);
}
)";

constexpr const char* kCopyFs = R"(precision mediump float;
varying vec2 v_uv;
uniform sampler2D u_sampler;
void main() { gl_FragColor = texture2D(u_sampler, v_uv); }
)";

constexpr const char* kFadeFs = R"(precision mediump float;
varying vec2 v_uv;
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

constexpr const char* kShadowFs =
    "precision mediump float;\n"
    "varying vec2 v_uv;\n"
    "uniform vec2 u_size;\nuniform vec2 u_padding;\nuniform vec4 u_radii;\n"
    "uniform float u_spread;\nuniform float u_sigma;\nuniform vec4 u_color;\n" FENRA_CORNER_RADIUS
    "void main() {\n"
    "  vec2 p = v_uv * (u_size + 2.0 * u_padding) - u_padding;\n"
    "  vec2 c = p - u_size * 0.5;\n"
    "  vec2 half_ext = u_size * 0.5 + u_spread;\n"
    "  vec4 radii = max(u_radii + u_spread, 0.0);\n"
    "  float r = min(corner_radius(c, radii), min(half_ext.x, half_ext.y));\n"
    "  float d = rounded_distance(c, half_ext, r);\n"
    "  float s = max(u_sigma, 0.5);\n"
    "  float intensity = d <= 0.0 ? 1.0 : exp(-d * d / (2.0 * s * s));\n"
    "  float a = u_color.a * intensity;\n"
    "  gl_FragColor = vec4(u_color.rgb * a, a);\n"
    "}\n";

#define FENRA_INSET_BODY                                                              \
  "  vec2 p = v_uv * (u_size + 2.0 * u_padding) - u_padding;\n"                       \
  "  vec2 c = p - u_size * 0.5;\n"                                                    \
  "  vec2 half_ext = u_size * 0.5;\n"                                                 \
  "  float ro = min(corner_radius(c, u_radii), min(half_ext.x, half_ext.y));\n"       \
  "  float outer = 1.0 - smoothstep(-1.0, 1.0, rounded_distance(c, half_ext, ro));\n" \
  "  vec2 ci = c - u_offset;\n"                                                       \
  "  vec2 ih = max(half_ext - u_spread, vec2(0.001));\n"                              \
  "  vec4 iradii = max(u_radii - u_spread, 0.0);\n"                                   \
  "  float ri = min(corner_radius(ci, iradii), min(ih.x, ih.y));\n"                   \
  "  float di = rounded_distance(ci, ih, ri);\n"                                      \
  "  float s = max(u_sigma, 0.5);\n"                                                  \
  "  float intensity = di >= 0.0 ? 1.0 : exp(-di * di / (2.0 * s * s));\n"            \
  "  intensity *= outer;\n"                                                           \
  "  float m = u_color.a * intensity;\n"

#define FENRA_INSET_UNIFORMS                                                  \
  "precision mediump float;\n"                                                \
  "varying vec2 v_uv;\n"                                                      \
  "uniform vec2 u_size;\nuniform vec2 u_padding;\nuniform vec4 u_radii;\n"    \
  "uniform float u_spread;\nuniform float u_sigma;\nuniform vec2 u_offset;\n" \
  "uniform vec4 u_color;\n"

constexpr const char* kInsetFs = FENRA_INSET_UNIFORMS FENRA_CORNER_RADIUS
    "void main() {\n" FENRA_INSET_BODY "  gl_FragColor = vec4(u_color.rgb * m, m);\n}\n";

constexpr const char* kInsetOverlayFs = FENRA_INSET_UNIFORMS
    "uniform sampler2D u_snapshot;\nuniform vec2 u_canvas_size;\n" FENRA_CORNER_RADIUS
    "float overlay(float b, float s) {\n"
    "  return b < 0.5 ? 2.0 * b * s : 1.0 - 2.0 * (1.0 - b) * (1.0 - s);\n"
    "}\n"
    "void main() {\n" FENRA_INSET_BODY
    "  vec4 snap = texture2D(u_snapshot, gl_FragCoord.xy / u_canvas_size);\n"
    "  vec3 base = snap.a > 0.0 ? snap.rgb / snap.a : vec3(0.0);\n"
    "  vec3 o = vec3(overlay(base.r, u_color.r), overlay(base.g, u_color.g),\n"
    "                overlay(base.b, u_color.b));\n"
    "  gl_FragColor = vec4(o * m, m);\n"
    "}\n";

#define FENRA_GRADIENT_HEAD                                                 \
  "precision mediump float;\n"                                              \
  "varying vec2 v_uv;\n"                                                    \
  "uniform sampler2D u_lut;\nuniform vec2 u_size;\nuniform vec4 u_radii;\n" \
  "uniform float u_pad;\nuniform float u_lut_domain_min;\n"                 \
  "uniform float u_lut_domain_span;\nuniform float u_opacity;\n"

#define FENRA_GRADIENT_TAIL                                                            \
  "  float r = min(corner_radius(c, u_radii), min(u_size.x, u_size.y) * 0.5);\n"       \
  "  float cov = 1.0 - smoothstep(-1.0, 1.0, rounded_distance(c, u_size * 0.5, r));\n" \
  "  float tl = (t - u_lut_domain_min) / u_lut_domain_span;\n"                         \
  "  vec4 g = texture2D(u_lut, vec2(clamp(tl, 0.0, 1.0), 0.5));\n"                     \
  "  float a = g.a * cov * u_opacity;\n"                                               \
  "  gl_FragColor = vec4(g.rgb * a, a);\n"                                             \
  "}\n"

constexpr const char* kLinearFs =
    FENRA_GRADIENT_HEAD "uniform vec2 u_dir;\nuniform float u_line_length;\n" FENRA_CORNER_RADIUS
                        "void main() {\n"
                        "  vec2 p = v_uv * (u_size + 2.0 * u_pad) - u_pad;\n"
                        "  vec2 c = p - u_size * 0.5;\n"
                        "  float t = 0.5 + dot(c, u_dir) / u_line_length;\n" FENRA_GRADIENT_TAIL;

constexpr const char* kRadialFs =
    FENRA_GRADIENT_HEAD "uniform vec2 u_center;\nuniform float u_radius_frac;\n" FENRA_CORNER_RADIUS
                        "void main() {\n"
                        "  vec2 p = v_uv * (u_size + 2.0 * u_pad) - u_pad;\n"
                        "  vec2 c = p - u_size * 0.5;\n"
                        "  float t = distance(p / u_size, u_center) / max(u_radius_frac, "
                        "0.000001);\n" FENRA_GRADIENT_TAIL;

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
  r.program = compile_program(gl, kProjectedVs, kRectFs, {{0, "a_pos"}});
  r.mvp = uniform(gl, r.program, "u_mvp");
  r.color = uniform(gl, r.program, "u_color");
  r.size = uniform(gl, r.program, "u_size");
  r.radii = uniform(gl, r.program, "u_radii");
  r.stroke = uniform(gl, r.program, "u_stroke");
  r.pad = uniform(gl, r.program, "u_pad");
  auto& t = p->texture;
  t.program = compile_program(gl, kProjectedVs, kTextureFs, {{0, "a_pos"}});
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
  s.program = compile_program(gl, kProjectedVs, kShadowFs, {{0, "a_pos"}});
  s.mvp = uniform(gl, s.program, "u_mvp");
  s.size = uniform(gl, s.program, "u_size");
  s.padding = uniform(gl, s.program, "u_padding");
  s.radii = uniform(gl, s.program, "u_radii");
  s.spread = uniform(gl, s.program, "u_spread");
  s.sigma = uniform(gl, s.program, "u_sigma");
  s.color = uniform(gl, s.program, "u_color");

  for (auto* gp : {&p->linear, &p->radial}) {
    const bool linear = gp == &p->linear;
    gp->program = compile_program(gl, kProjectedVs, linear ? kLinearFs : kRadialFs, {{0, "a_pos"}});
    gp->mvp = uniform(gl, gp->program, "u_mvp");
    gp->lut = uniform(gl, gp->program, "u_lut");
    gp->dir_or_center = uniform(gl, gp->program, linear ? "u_dir" : "u_center");
    gp->length_or_radius = uniform(gl, gp->program, linear ? "u_line_length" : "u_radius_frac");
    gp->size = uniform(gl, gp->program, "u_size");
    gp->radii = uniform(gl, gp->program, "u_radii");
    gp->pad = uniform(gl, gp->program, "u_pad");
    gp->domain_min = uniform(gl, gp->program, "u_lut_domain_min");
    gp->domain_span = uniform(gl, gp->program, "u_lut_domain_span");
    gp->opacity = uniform(gl, gp->program, "u_opacity");
  }
  for (auto* in : {&p->inset, &p->inset_overlay}) {
    const bool overlay = in == &p->inset_overlay;
    in->program =
        compile_program(gl, kProjectedVs, overlay ? kInsetOverlayFs : kInsetFs, {{0, "a_pos"}});
    in->mvp = uniform(gl, in->program, "u_mvp");
    in->size = uniform(gl, in->program, "u_size");
    in->padding = uniform(gl, in->program, "u_padding");
    in->radii = uniform(gl, in->program, "u_radii");
    in->spread = uniform(gl, in->program, "u_spread");
    in->sigma = uniform(gl, in->program, "u_sigma");
    in->offset = uniform(gl, in->program, "u_offset");
    in->color = uniform(gl, in->program, "u_color");
    if (overlay) {
      in->snapshot = uniform(gl, in->program, "u_snapshot");
      in->canvas_size = uniform(gl, in->program, "u_canvas_size");
    }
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
