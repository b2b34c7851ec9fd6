/*
 * Opens an OpenGL ES context that has no window or surface. It loads libEGL at run time, uses the
 * surfaceless platform display, and asks for an ES 3 context before falling back to ES 2. Once
 * that context is current, it loads the GLES entry points through eglGetProcAddress. The whole
 * attempt runs once per process, and its result or its error message is kept.
 */
#include "gles_render/surfaceless_gl.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <dlfcn.h>

namespace fenra {

namespace {

struct Loaded {
  SurfacelessGl ctx;
  std::string error;
  bool ok = false;
};

// load_gles_functions takes a plain function pointer with no state, so the address of
// eglGetProcAddress is kept here for lookup to forward to.
void* (*g_lookup)(const char*) = nullptr;
void* lookup(const char* name) {
  return g_lookup(name);
}

Loaded load() {
  Loaded out;
  // RTLD_LOCAL keeps libEGL's symbols out of the global namespace. The handle stays open, since
  // the loaded entry points live in it.
  void* h = dlopen("libEGL.so.1", RTLD_NOW | RTLD_LOCAL);
  if (!h) {
    out.error = "no libEGL";
    return out;
  }
  auto get_proc = reinterpret_cast<PFNEGLGETPROCADDRESSPROC>(dlsym(h, "eglGetProcAddress"));
  auto get_platform_display =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYPROC>(dlsym(h, "eglGetPlatformDisplay"));
  auto initialize = reinterpret_cast<PFNEGLINITIALIZEPROC>(dlsym(h, "eglInitialize"));
  auto bind_api = reinterpret_cast<PFNEGLBINDAPIPROC>(dlsym(h, "eglBindAPI"));
  auto choose = reinterpret_cast<PFNEGLCHOOSECONFIGPROC>(dlsym(h, "eglChooseConfig"));
  auto create = reinterpret_cast<PFNEGLCREATECONTEXTPROC>(dlsym(h, "eglCreateContext"));
  auto make_current = reinterpret_cast<PFNEGLMAKECURRENTPROC>(dlsym(h, "eglMakeCurrent"));
  if (!get_proc || !get_platform_display || !initialize || !bind_api || !choose || !create ||
      !make_current) {
    out.error = "EGL entry points missing";
    return out;
  }
  EGLDisplay dpy =
      get_platform_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (dpy == EGL_NO_DISPLAY || !initialize(dpy, nullptr, nullptr)) {
    out.error = "no surfaceless display";
    return out;
  }
  bind_api(EGL_OPENGL_ES_API);
  const EGLint attrs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE,
                          EGL_OPENGL_ES2_BIT, EGL_NONE};
  EGLConfig cfg = nullptr;
  EGLint n = 0;
  // Only the first matching config is asked for; n below 1 means none matches.
  if (!choose(dpy, attrs, &cfg, 1, &n) || n < 1) {
    out.error = "no config";
    return out;
  }
  const EGLint ctx3[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_NONE};
  const EGLint ctx2[] = {EGL_CONTEXT_MAJOR_VERSION, 2, EGL_NONE};
  EGLContext ctx = create(dpy, cfg, EGL_NO_CONTEXT, ctx3);
  // This is set before the fallback, so it records whether the ES 3 request itself succeeded.
  out.ctx.is_gles3 = ctx != EGL_NO_CONTEXT;
  if (ctx == EGL_NO_CONTEXT) ctx = create(dpy, cfg, EGL_NO_CONTEXT, ctx2);
  // The context is made current with no draw or read surface, so there is no default framebuffer.
  if (ctx == EGL_NO_CONTEXT || !make_current(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, ctx)) {
    out.error = "no context";
    return out;
  }
  // This is set only once a context is current, before any lookup runs.
  g_lookup = reinterpret_cast<void* (*)(const char*)>(get_proc);
  auto fns = load_gles_functions(&lookup);
  if (!fns.ok()) {
    out.error = fns.error();
    return out;
  }
  out.ctx.gl = std::make_shared<const GlesFunctions>(fns.value());
  out.ok = true;
  return out;
}

}  // namespace

const SurfacelessGl* surfaceless_gl(std::string* why) {
  // The function-local static runs load on the first call only. A failure is cached too, and every
  // later call reports the same error without trying again.
  static Loaded loaded = load();
  if (!loaded.ok) {
    if (why) *why = loaded.error;
    return nullptr;
  }
  return &loaded.ctx;
}

}  // namespace fenra
