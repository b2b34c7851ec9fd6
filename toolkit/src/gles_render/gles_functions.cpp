/*
 * Fills a GlesFunctions by looking up every listed entry point through lookup. It stops with an
 * error that names the first entry point that resolves to null.
 */
#include "gles_render/gles_functions.h"

namespace fenra {

Result<GlesFunctions, std::string> load_gles_functions(void* (*lookup)(const char*)) {
  GlesFunctions f;
  if (lookup == nullptr) return make_err(std::string("no eglGetProcAddress"));
#define FENRA_GLES_LOAD(name, ret, ...)                            \
  f.name = reinterpret_cast<decltype(f.name)>(lookup("gl" #name)); \
  if (f.name == nullptr) return make_err(std::string("missing entry point gl" #name));
  FENRA_GLES_FUNCTIONS(FENRA_GLES_LOAD)
#undef FENRA_GLES_LOAD
  return f;
}

}  // namespace fenra
