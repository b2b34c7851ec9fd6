#pragma once
// The process's one OpenGL ES context. libEGL is opened at run time so that the program also
// starts where no EGL exists; without a context every surface draws into shared memory.

#include <EGL/egl.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fenra/result.h"

struct wl_display;
struct wl_surface;
struct wl_egl_window;

namespace fenra {

// The opened library and its EGL entry points; shared by the context and every window surface.
struct EglLibrary;
// The initialised display, shared likewise: terminated when the last of them is gone.
struct EglDisplayHold;

// The GL entry points the drawing code uses, resolved by name after the first make-current.
struct GlFunctions {
  void (*ClearColor)(float, float, float, float) = nullptr;
  void (*Clear)(unsigned) = nullptr;
  void (*Viewport)(int, int, int, int) = nullptr;
  const unsigned char* (*GetString)(unsigned) = nullptr;
  void (*Finish)() = nullptr;
  void (*ReadPixels)(int, int, int, int, unsigned, unsigned, void*) = nullptr;
  // Any other entry point, by name.
  void* (*lookup)(const char*) = nullptr;
  std::string version;
};

class EglWindowSurface {
 public:
  ~EglWindowSurface();
  EglWindowSurface(const EglWindowSurface&) = delete;
  EglWindowSurface& operator=(const EglWindowSurface&) = delete;
  // wl_egl_window_resize(window, w, h, 0, 0).
  void resize(std::int32_t w, std::int32_t h);
  wl_egl_window* window() const { return window_; }

 private:
  friend class EglContext;
  EglWindowSurface() = default;
  std::shared_ptr<EglDisplayHold> hold_;
  wl_egl_window* window_ = nullptr;
  EGLSurface surface_ = EGL_NO_SURFACE;
};

struct DamageRect {
  std::int32_t x, y, width, height;
};

class EglContext {
 public:
  // Fails with the reason text; the caller reports the software fallback.
  static Result<std::unique_ptr<EglContext>, std::string> create(wl_display* display);
  // Releases the context and destroys it; the display is terminated once the window surfaces
  // made from it are gone too. Both happen before the Wayland connection closes.
  ~EglContext();

  Result<std::unique_ptr<EglWindowSurface>, std::string> create_window_surface(wl_surface* surface,
                                                                               std::int32_t w,
                                                                               std::int32_t h);
  Result<Unit, std::string> make_current(EglWindowSurface& surface);
  const GlFunctions& gl() const;
  Result<Unit, std::string> swap_buffers(EglWindowSurface& surface);
  Result<Unit, std::string> swap_buffers_with_damage(EglWindowSurface& surface,
                                                     const std::vector<DamageRect>& rects);

  const std::string& backend() const { return backend_; }
  bool has_damage_swap() const { return swap_damage_ != nullptr; }

 private:
  EglContext() = default;
  std::shared_ptr<EglLibrary> lib_;
  std::shared_ptr<EglDisplayHold> hold_;
  EGLDisplay display_ = EGL_NO_DISPLAY;
  EGLConfig config_ = nullptr;
  EGLContext context_ = EGL_NO_CONTEXT;
  EGLBoolean (*swap_damage_)(EGLDisplay, EGLSurface, const EGLint*, EGLint) = nullptr;
  std::unique_ptr<GlFunctions> gl_;
  std::string backend_;
};

// "[fenra] render backend: SOFTWARE (<reason>)" unless a backend line was already printed.
void report_software_fallback(const std::string& reason);

// Name of an EGL error code ("BadAlloc"), or the number in hex when unknown.
std::string egl_error_name(EGLint code);

// Whether FENRA_FORCE_SOFTWARE (nullptr = unset) forbids EGL: any text other than "0" (an
// empty value included); a value that is not valid UTF-8 does not.
bool force_software_from_env(const char* value);

}  // namespace fenra
