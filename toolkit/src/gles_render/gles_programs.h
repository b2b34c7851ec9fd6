#pragma once
// The shader programs a GLES canvas draws with: one per kind of quad (rounded rectangle,
// texture, glyph batch, copy, faded layer, shadow, gradients, inset shadows), compiled once
// for a context and shared by a canvas and its layers.

#include <memory>

#include "gles_render/gles_functions.h"

namespace fenra {

// Program names and uniform locations; shared by a canvas and its layers. A shape's quad is
// the shape of `size` grown by `pad` (or `padding`, per axis) on each side; the stages hold its
// radii to half its shorter side.
struct GlesPrograms {
  struct Rect {
    GLuint program = 0;
    GLint mvp = -1, color = -1, size = -1, radii = -1, stroke = -1, pad = -1;
  } rect;
  struct Texture {
    GLuint program = 0;
    GLint mvp = -1, opacity = -1, sampler = -1;
  } texture;
  struct Glyph {
    GLuint program = 0;
    GLint color = -1, opacity = -1, sampler = -1;
  } glyph_batch;
  struct Copy {
    GLuint program = 0;
    GLint sampler = -1;
  } copy;
  struct Fade {
    GLuint program = 0;
    GLint mvp = -1, sampler = -1, opacity = -1, fade_bottom_px = -1, height_px = -1;
  } fade;
  // The shape a drop shadow falls from: the shadow's rectangle grown by `spread`.
  struct Shadow {
    GLuint program = 0;
    GLint mvp = -1, size = -1, padding = -1, radii = -1, spread = -1, sigma = -1, color = -1;
  } shadow;
  struct Gradient {
    GLuint program = 0;
    GLint mvp = -1, lut = -1, dir_or_center = -1, size = -1, length_or_radius = -1, radii = -1,
          pad = -1, domain_min = -1, domain_span = -1, opacity = -1;
  } linear, radial;
  // The inner shape the shadow falls from: the shape shrunk by `spread` and moved by `offset`
  // (y upward).
  struct Inset {
    GLuint program = 0;
    GLint mvp = -1, size = -1, padding = -1, radii = -1, spread = -1, sigma = -1, offset = -1,
          color = -1, snapshot = -1;
  } inset, inset_overlay;
  GLuint quad_buffer = 0;
  GLuint glyph_buffer = 0;
};

// The programs of the context `gl` reaches, which must be current. The first call compiles
// every program, looks up its uniforms and makes the unit quad's buffer; later calls hand out
// the same set for as long as a canvas holds it, so a popup or tooltip opened beside the window
// compiles nothing. When the last holder lets go, the programs and buffers are deleted. A failure
// stops the program with a message.
std::shared_ptr<const GlesPrograms> context_programs(
    const std::shared_ptr<const GlesFunctions>& gl);

}  // namespace fenra
