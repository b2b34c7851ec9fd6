#include "egl_context/egl_context.h"

#include <EGL/eglext.h>
#include <dlfcn.h>
#include <fmt/format.h>
#include <link.h>
#include <wayland-egl.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <stdexcept>

#include "fenra/utf8.h"
#include "util/library_symbol.h"
#include "util/log.h"

namespace fenra {

struct EglLibrary {
  void* handle = nullptr;
  PFNEGLGETPROCADDRESSPROC GetProcAddress = nullptr;
  PFNEGLGETERRORPROC GetError = nullptr;
  PFNEGLGETDISPLAYPROC GetDisplay = nullptr;
  PFNEGLGETPLATFORMDISPLAYPROC GetPlatformDisplay = nullptr;
  PFNEGLINITIALIZEPROC Initialize = nullptr;
  PFNEGLBINDAPIPROC BindAPI = nullptr;
  PFNEGLCHOOSECONFIGPROC ChooseConfig = nullptr;
  PFNEGLCREATECONTEXTPROC CreateContext = nullptr;
  PFNEGLQUERYSTRINGPROC QueryString = nullptr;
  PFNEGLCREATEWINDOWSURFACEPROC CreateWindowSurface = nullptr;
  PFNEGLDESTROYSURFACEPROC DestroySurface = nullptr;
  PFNEGLMAKECURRENTPROC MakeCurrent = nullptr;
  PFNEGLSWAPBUFFERSPROC SwapBuffers = nullptr;
  PFNEGLGETCURRENTSURFACEPROC GetCurrentSurface = nullptr;
  PFNEGLGETCURRENTCONTEXTPROC GetCurrentContext = nullptr;
  PFNEGLDESTROYCONTEXTPROC DestroyContext = nullptr;
  PFNEGLTERMINATEPROC Terminate = nullptr;
  PFNEGLRELEASETHREADPROC ReleaseThread = nullptr;
  // The Wayland window type that EGL draws into, from its own small library, opened with EGL:
  // a window drawn in software never maps it.
  decltype(&::wl_egl_window_create) WindowCreate = nullptr;
  decltype(&::wl_egl_window_destroy) WindowDestroy = nullptr;
  decltype(&::wl_egl_window_resize) WindowResize = nullptr;
  // The library stays open for as long as anything made from it (display, context, surfaces)
  // may still be used: the driver's display owns threads and callbacks inside the library, so
  // closing it under a live display can crash at exit. The process ends with it loaded.
  ~EglLibrary() = default;
};

struct EglDisplayHold {
  std::shared_ptr<EglLibrary> lib;
  EGLDisplay display = EGL_NO_DISPLAY;
  // The driver frees what it keeps for the display (its own Wayland queue and proxies, threads,
  // buffers) only here, so this runs while the connection is still open. Nothing of it is
  // current any more: the context and every surface went before.
  ~EglDisplayHold() {
    lib->MakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    lib->Terminate(display);
    lib->ReleaseThread();
  }
};

namespace {

bool g_banner_printed = false;
std::mutex g_banner_mu;

void print_banner(const std::string& what) {
  std::lock_guard<std::mutex> lock(g_banner_mu);
  if (g_banner_printed) return;
  g_banner_printed = true;
  log_line("[fenra] render backend: {}", what);
}

Result<std::shared_ptr<EglLibrary>, std::string> open_library(const char* soname) {
  void* h = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (!h) {
    const char* e = dlerror();
    return make_err(std::string(e ? e : "dlopen failed"));
  }
  auto lib = std::make_shared<EglLibrary>();
  lib->handle = h;
  bool ok = resolve_symbol(h, "eglGetProcAddress", lib->GetProcAddress) &&
            resolve_symbol(h, "eglGetError", lib->GetError) &&
            resolve_symbol(h, "eglGetDisplay", lib->GetDisplay) &&
            resolve_symbol(h, "eglInitialize", lib->Initialize) &&
            resolve_symbol(h, "eglBindAPI", lib->BindAPI) &&
            resolve_symbol(h, "eglChooseConfig", lib->ChooseConfig) &&
            resolve_symbol(h, "eglCreateContext", lib->CreateContext) &&
            resolve_symbol(h, "eglQueryString", lib->QueryString) &&
            resolve_symbol(h, "eglCreateWindowSurface", lib->CreateWindowSurface) &&
            resolve_symbol(h, "eglDestroySurface", lib->DestroySurface) &&
            resolve_symbol(h, "eglMakeCurrent", lib->MakeCurrent) &&
            resolve_symbol(h, "eglSwapBuffers", lib->SwapBuffers) &&
            resolve_symbol(h, "eglGetCurrentSurface", lib->GetCurrentSurface) &&
            resolve_symbol(h, "eglGetCurrentContext", lib->GetCurrentContext) &&
            resolve_symbol(h, "eglDestroyContext", lib->DestroyContext) &&
            resolve_symbol(h, "eglTerminate", lib->Terminate) &&
            resolve_symbol(h, "eglReleaseThread", lib->ReleaseThread);
  if (!ok) {
    const char* e = dlerror();
    std::string err = e ? e : "missing EGL entry point";
    dlclose(h);
    return make_err(err);
  }
  resolve_symbol(h, "eglGetPlatformDisplay", lib->GetPlatformDisplay);
  void* w = dlopen("libwayland-egl.so.1", RTLD_NOW | RTLD_LOCAL);
  if (!w || !resolve_symbol(w, "wl_egl_window_create", lib->WindowCreate) ||
      !resolve_symbol(w, "wl_egl_window_destroy", lib->WindowDestroy) ||
      !resolve_symbol(w, "wl_egl_window_resize", lib->WindowResize)) {
    const char* e = dlerror();
    std::string err = std::string("libwayland-egl: ") + (e ? e : "missing entry point");
    if (w) dlclose(w);
    dlclose(h);
    return make_err(err);
  }
  return lib;
}

// The file names of every library mapped into the process.
std::set<std::string> loaded_libraries() {
  std::set<std::string> names;
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* out) {
        if (info->dlpi_name && info->dlpi_name[0] != '\0')
          static_cast<std::set<std::string>*>(out)->insert(info->dlpi_name);
        return 0;
      },
      &names);
  return names;
}

// The driver that eglInitialize loads is unloaded again by eglTerminate, and the blocks it keeps
// in its static memory for the life of the process then have no reference left: a leak check
// counts them against us. Unloading at exit gains nothing, so whatever was loaded since `before`
// stays mapped until the process ends.
void keep_loaded_since(const std::set<std::string>& before) {
  for (const auto& name : loaded_libraries()) {
    if (before.count(name)) continue;
    // Taken without loading anything; the extra reference is never dropped.
    if (void* h = dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE)) (void)h;
  }
}

bool known_egl_error(EGLint code) {
  return code >= 0x3001 && code <= 0x300E;
}

}  // namespace

std::string egl_error_name(EGLint code) {
  static const char* names[] = {
      "NotInitialized",  "BadAccess",         "BadAlloc",   "BadAttribute", "BadConfig",
      "BadContext",      "BadCurrentSurface", "BadDisplay", "BadMatch",     "BadNativePixmap",
      "BadNativeWindow", "BadParameter",      "BadSurface", "ContextLost"};
  if (known_egl_error(code)) return names[code - 0x3001];
  return fmt::format("Unknown(0x{:X})", code);
}

bool force_software_from_env(const char* value) {
  // A value that is not text cannot say "force": EGL is tried.
  return value != nullptr && valid_utf8(value) && std::strcmp(value, "0") != 0;
}

void report_software_fallback(const std::string& reason) {
  print_banner("SOFTWARE (" + reason + ")");
}

Result<std::unique_ptr<EglContext>, std::string> EglContext::create(wl_display* display) {
  if (force_software_from_env(std::getenv("FENRA_FORCE_SOFTWARE")))
    return make_err(std::string("FENRA_FORCE_SOFTWARE=1"));

  auto a = open_library("libEGL.so.1");
  auto b = open_library("libEGL.so");
  std::shared_ptr<EglLibrary> lib;
  if (a.ok()) {
    lib = a.value();
    // The second handle only raised the library's reference count: drop it again.
    if (b.ok()) dlclose(b.value()->handle);
  } else if (b.ok()) {
    lib = b.value();
  } else {
    return make_err("load libEGL: " + b.error());
  }

  std::unique_ptr<EglContext> ctx(new EglContext());
  ctx->lib_ = lib;
  // Mesa picks X11 for a bare eglGetDisplay without hints, so name the platform when we can.
  EGLDisplay dpy = EGL_NO_DISPLAY;
  if (lib->GetPlatformDisplay)
    dpy = lib->GetPlatformDisplay(EGL_PLATFORM_WAYLAND_KHR, display, nullptr);
  if (dpy == EGL_NO_DISPLAY) dpy = lib->GetDisplay(reinterpret_cast<EGLNativeDisplayType>(display));
  if (dpy == EGL_NO_DISPLAY) return make_err(std::string("eglGetDisplay returned NULL"));
  ctx->display_ = dpy;
  const auto before = loaded_libraries();
  const EGLBoolean initialised = lib->Initialize(dpy, nullptr, nullptr);
  keep_loaded_since(before);
  if (!initialised) return make_err("eglInitialize: " + egl_error_name(lib->GetError()));
  // From here every way out, a failure below included, terminates the display again.
  ctx->hold_ = std::make_shared<EglDisplayHold>();
  ctx->hold_->lib = lib;
  ctx->hold_->display = dpy;
  if (!lib->BindAPI(EGL_OPENGL_ES_API))
    return make_err("eglBindAPI: " + egl_error_name(lib->GetError()));
  const EGLint cfg_attrs[] = {EGL_SURFACE_TYPE,
                              EGL_WINDOW_BIT,
                              EGL_RED_SIZE,
                              8,
                              EGL_GREEN_SIZE,
                              8,
                              EGL_BLUE_SIZE,
                              8,
                              EGL_ALPHA_SIZE,
                              8,
                              EGL_RENDERABLE_TYPE,
                              EGL_OPENGL_ES2_BIT,
                              EGL_NONE};
  EGLint count = 0;
  if (!lib->ChooseConfig(dpy, cfg_attrs, &ctx->config_, 1, &count))
    return make_err("eglChooseConfig: " + egl_error_name(lib->GetError()));
  if (count == 0) return make_err(std::string("no compatible EGL config"));

  const EGLint es3[] = {EGL_CONTEXT_CLIENT_VERSION, 3, EGL_NONE};
  const EGLint es2[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
  ctx->context_ = lib->CreateContext(dpy, ctx->config_, EGL_NO_CONTEXT, es3);
  ctx->backend_ = "GLES3";
  if (ctx->context_ == EGL_NO_CONTEXT) {
    EGLint e = lib->GetError();
    if (!known_egl_error(e)) return make_err("eglCreateContext (ES2/ES3): " + egl_error_name(e));
    ctx->context_ = lib->CreateContext(dpy, ctx->config_, EGL_NO_CONTEXT, es2);
    ctx->backend_ = "GLES2";
    if (ctx->context_ == EGL_NO_CONTEXT)
      return make_err("eglCreateContext (ES2/ES3): " + egl_error_name(lib->GetError()));
  }
  print_banner(ctx->backend_);

  const char* ext = lib->QueryString(dpy, EGL_EXTENSIONS);
  // An extension list that is not text counts as empty.
  std::string exts = (ext && valid_utf8(ext)) ? ext : "";
  const char* fn = nullptr;
  if (exts.find("EGL_KHR_swap_buffers_with_damage") != std::string::npos)
    fn = "eglSwapBuffersWithDamageKHR";
  else if (exts.find("EGL_EXT_swap_buffers_with_damage") != std::string::npos)
    fn = "eglSwapBuffersWithDamageEXT";
  if (fn)
    ctx->swap_damage_ =
        reinterpret_cast<EGLBoolean (*)(EGLDisplay, EGLSurface, const EGLint*, EGLint)>(
            lib->GetProcAddress(fn));
  return ctx;
}

EglContext::~EglContext() {
  if (!hold_) return;
  if (context_ != EGL_NO_CONTEXT) {
    if (lib_->GetCurrentContext() == context_)
      lib_->MakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    lib_->DestroyContext(display_, context_);
  }
}

Result<std::unique_ptr<EglWindowSurface>, std::string> EglContext::create_window_surface(
    wl_surface* surface, std::int32_t w, std::int32_t h) {
  if (!surface) return make_err(std::string("wl_egl_window::new: InvalidId"));
  wl_egl_window* win = lib_->WindowCreate(surface, std::max(w, 1), std::max(h, 1));
  if (!win) return make_err(std::string("wl_egl_window::new: InvalidSize"));
  EGLSurface s = lib_->CreateWindowSurface(display_, config_,
                                           reinterpret_cast<EGLNativeWindowType>(win), nullptr);
  if (s == EGL_NO_SURFACE) {
    std::string e = egl_error_name(lib_->GetError());
    lib_->WindowDestroy(win);
    return make_err("eglCreateWindowSurface: " + e);
  }
  std::unique_ptr<EglWindowSurface> ws(new EglWindowSurface());
  ws->hold_ = hold_;
  ws->window_ = win;
  ws->surface_ = s;
  return ws;
}

EglWindowSurface::~EglWindowSurface() {
  if (surface_ != EGL_NO_SURFACE) {
    const auto& lib = *hold_->lib;
    const EGLDisplay dpy = hold_->display;
    // A surface still current would only be marked for deletion and outlive the window it draws
    // into. The context stays current without a surface, so that the textures of other windows
    // can still be deleted; where the driver cannot do that, nothing stays current.
    if (lib.GetCurrentSurface(EGL_DRAW) == surface_ &&
        !lib.MakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, lib.GetCurrentContext()))
      lib.MakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    lib.DestroySurface(dpy, surface_);
  }
  if (window_) hold_->lib->WindowDestroy(window_);
}

void EglWindowSurface::resize(std::int32_t w, std::int32_t h) {
  hold_->lib->WindowResize(window_, w, h, 0, 0);
}

Result<Unit, std::string> EglContext::make_current(EglWindowSurface& surface) {
  if (!lib_->MakeCurrent(display_, surface.surface_, surface.surface_, context_))
    return make_err("eglMakeCurrent: " + egl_error_name(lib_->GetError()));
  if (!gl_) {
    auto g = std::make_unique<GlFunctions>();
    auto p = lib_->GetProcAddress;
    g->ClearColor = reinterpret_cast<decltype(g->ClearColor)>(p("glClearColor"));
    g->Clear = reinterpret_cast<decltype(g->Clear)>(p("glClear"));
    g->Viewport = reinterpret_cast<decltype(g->Viewport)>(p("glViewport"));
    g->GetString = reinterpret_cast<decltype(g->GetString)>(p("glGetString"));
    g->Finish = reinterpret_cast<decltype(g->Finish)>(p("glFinish"));
    g->ReadPixels = reinterpret_cast<decltype(g->ReadPixels)>(p("glReadPixels"));
    g->lookup = reinterpret_cast<void* (*)(const char*)>(p);
    const unsigned char* v = g->GetString ? g->GetString(0x1F02 /* GL_VERSION */) : nullptr;
    if (!v) {
      log_line_and_abort("[fenra egl_context] GL_VERSION unreadable after eglMakeCurrent");
    }
    g->version = reinterpret_cast<const char*>(v);
    gl_ = std::move(g);
  }
  return Unit{};
}

const GlFunctions& EglContext::gl() const {
  if (!gl_) throw std::logic_error("EglContext::gl() called before make_current");
  return *gl_;
}

Result<Unit, std::string> EglContext::swap_buffers(EglWindowSurface& surface) {
  if (!lib_->SwapBuffers(display_, surface.surface_))
    return make_err("eglSwapBuffers: " + egl_error_name(lib_->GetError()));
  return Unit{};
}

Result<Unit, std::string> EglContext::swap_buffers_with_damage(
    EglWindowSurface& surface, const std::vector<DamageRect>& rects) {
  if (!swap_damage_) return swap_buffers(surface);
  std::vector<EGLint> flat;
  flat.reserve(rects.size() * 4);
  for (auto& r : rects) flat.insert(flat.end(), {r.x, r.y, r.width, r.height});
  if (swap_damage_(display_, surface.surface_, flat.data(), static_cast<EGLint>(rects.size())) !=
      EGL_TRUE)
    return make_err(std::string("eglSwapBuffersWithDamage failed"));
  return Unit{};
}

}  // namespace fenra
