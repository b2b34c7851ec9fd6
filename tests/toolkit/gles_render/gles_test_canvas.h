#pragma once
// A GLES canvas on the process's surfaceless context, for the tests that draw with it; where
// this machine has no such context there is none, and those tests skip.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "gles_render/gles_canvas.h"
#include "gles_render/surfaceless_gl.h"

namespace fenra {

// A canvas of w x h px, or none without a surfaceless context.
inline std::unique_ptr<GlesCanvas> make_gles(std::uint32_t w, std::uint32_t h) {
  std::string why;
  const auto* ctx = surfaceless_gl(&why);
  if (!ctx) return nullptr;
  return std::make_unique<GlesCanvas>(ctx->gl, ctx->is_gles3, w, h);
}

}  // namespace fenra

// Skips the test when make_gles had no context to give `canvas`.
#define REQUIRE_GL(canvas) \
  if (!(canvas)) GTEST_SKIP() << "no surfaceless OpenGL ES context here";
