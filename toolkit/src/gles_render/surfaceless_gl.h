#pragma once
// An OpenGL ES context on Mesa's surfaceless platform (no window, no display server), for
// rendering off screen: the GLES canvas draws into its own framebuffer and is read back.

#include <memory>
#include <string>

#include "gles_render/gles_functions.h"

namespace fenra {

struct SurfacelessGl {
  std::shared_ptr<const GlesFunctions> gl;
  bool is_gles3 = false;
};

// The process's one surfaceless context, made current on the calling thread; empty with the
// reason when the platform is not available.
const SurfacelessGl* surfaceless_gl(std::string* why);

}  // namespace fenra
