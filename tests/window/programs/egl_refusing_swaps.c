/* A libEGL that passes every call on to the machine's own libEGL (REAL_EGL_LIBRARY), except
 * that it refuses the first REFUSED_SWAPS buffer swaps of the process (plain and with damage):
 * they fail with EGL_BAD_SURFACE, as a driver's swap does when it loses its window or buffer,
 * and nothing reaches the compositor. It writes "egl: swap N refused" to standard error for
 * each. Put first on the library path of a toolkit program, it makes a real window meet
 * frames that were drawn but never shown. */
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static void* real;
static int swaps;
static EGLint own_error = EGL_SUCCESS;
static PFNEGLSWAPBUFFERSWITHDAMAGEKHRPROC real_damage_khr;
static PFNEGLSWAPBUFFERSWITHDAMAGEEXTPROC real_damage_ext;

static void* lookup(const char* name) {
  if (!real) {
    real = dlopen(REAL_EGL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!real) {
      fprintf(stderr, "egl: cannot load %s: %s\n", REAL_EGL_LIBRARY, dlerror());
      abort();
    }
  }
  return dlsym(real, name);
}

#define FORWARD(ret, name, params, args)      \
  ret name params {                           \
    static ret(*f) params;                    \
    if (!f) f = (ret(*) params)lookup(#name); \
    return f args;                            \
  }

/* Whether this swap is one to refuse; counts every swap. */
static int refuse(void) {
  const char* n = getenv("REFUSED_SWAPS");
  ++swaps;
  if (!n || swaps > atoi(n)) return 0;
  fprintf(stderr, "egl: swap %d refused\n", swaps);
  own_error = EGL_BAD_SURFACE;
  return 1;
}

EGLint eglGetError(void) {
  static EGLint (*f)(void);
  if (!f) f = (EGLint(*)(void))lookup("eglGetError");
  if (own_error != EGL_SUCCESS) {
    EGLint e = own_error;
    own_error = EGL_SUCCESS;
    (void)f();
    return e;
  }
  return f();
}

EGLBoolean eglSwapBuffers(EGLDisplay d, EGLSurface s) {
  static EGLBoolean (*f)(EGLDisplay, EGLSurface);
  if (!f) f = (EGLBoolean(*)(EGLDisplay, EGLSurface))lookup("eglSwapBuffers");
  if (refuse()) return EGL_FALSE;
  return f(d, s);
}

static EGLBoolean damage_khr(EGLDisplay d, EGLSurface s, const EGLint* rects, EGLint n) {
  if (refuse()) return EGL_FALSE;
  return real_damage_khr(d, s, rects, n);
}

static EGLBoolean damage_ext(EGLDisplay d, EGLSurface s, const EGLint* rects, EGLint n) {
  if (refuse()) return EGL_FALSE;
  return real_damage_ext(d, s, rects, n);
}

__eglMustCastToProperFunctionPointerType eglGetProcAddress(const char* name) {
  static __eglMustCastToProperFunctionPointerType (*f)(const char*);
  if (!f) f = (__eglMustCastToProperFunctionPointerType(*)(const char*))lookup("eglGetProcAddress");
  __eglMustCastToProperFunctionPointerType p = f(name);
  if (p && strcmp(name, "eglSwapBuffersWithDamageKHR") == 0) {
    real_damage_khr = (PFNEGLSWAPBUFFERSWITHDAMAGEKHRPROC)p;
    return (__eglMustCastToProperFunctionPointerType)damage_khr;
  }
  if (p && strcmp(name, "eglSwapBuffersWithDamageEXT") == 0) {
    real_damage_ext = (PFNEGLSWAPBUFFERSWITHDAMAGEEXTPROC)p;
    return (__eglMustCastToProperFunctionPointerType)damage_ext;
  }
  if (p && strcmp(name, "eglSwapBuffers") == 0)
    return (__eglMustCastToProperFunctionPointerType)eglSwapBuffers;
  if (p && strcmp(name, "eglGetError") == 0)
    return (__eglMustCastToProperFunctionPointerType)eglGetError;
  return p;
}

FORWARD(EGLDisplay, eglGetDisplay, (EGLNativeDisplayType d), (d))
FORWARD(EGLDisplay, eglGetPlatformDisplay, (EGLenum p, void* d, const EGLAttrib* a), (p, d, a))
FORWARD(EGLBoolean, eglInitialize, (EGLDisplay d, EGLint* a, EGLint* b), (d, a, b))
FORWARD(EGLBoolean, eglBindAPI, (EGLenum api), (api))
FORWARD(EGLBoolean, eglChooseConfig,
        (EGLDisplay d, const EGLint* a, EGLConfig* c, EGLint n, EGLint* count), (d, a, c, n, count))
FORWARD(EGLContext, eglCreateContext, (EGLDisplay d, EGLConfig c, EGLContext s, const EGLint* a),
        (d, c, s, a))
FORWARD(const char*, eglQueryString, (EGLDisplay d, EGLint n), (d, n))
FORWARD(EGLSurface, eglCreateWindowSurface,
        (EGLDisplay d, EGLConfig c, EGLNativeWindowType w, const EGLint* a), (d, c, w, a))
FORWARD(EGLBoolean, eglDestroySurface, (EGLDisplay d, EGLSurface s), (d, s))
FORWARD(EGLBoolean, eglMakeCurrent, (EGLDisplay d, EGLSurface a, EGLSurface b, EGLContext c),
        (d, a, b, c))
FORWARD(EGLSurface, eglGetCurrentSurface, (EGLint w), (w))
FORWARD(EGLContext, eglGetCurrentContext, (void), ())
FORWARD(EGLBoolean, eglDestroyContext, (EGLDisplay d, EGLContext c), (d, c))
FORWARD(EGLBoolean, eglTerminate, (EGLDisplay d), (d))
FORWARD(EGLBoolean, eglReleaseThread, (void), ())
