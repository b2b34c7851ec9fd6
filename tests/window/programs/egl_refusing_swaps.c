/* A libEGL that passes every call on to the machine's own libEGL (REAL_EGL_LIBRARY), except
 * that it refuses the first REFUSED_SWAPS buffer swaps of the process (plain and with damage),
 * and the first REFUSED_PARTIAL_SWAPS swaps whose damage leaves part of the surface out (the
 * frames drawn for a hover or a changed widget, later in a run): they fail with
 * EGL_BAD_SURFACE, as a driver's swap does when it loses its window or buffer, and nothing
 * reaches the compositor. Put first on the library path of a toolkit program, it makes a real
 * window meet frames that were drawn but never shown.
 *
 * Standard error gets "egl: swap N refused, damage D" for each refusal and, once one has
 * happened, "egl: swap N shown, damage D" for each later swap, D being "whole" or the damage
 * rectangles as given (EGL's bottom-left origin), "x y w h" each, separated by "; ".
 *
 * Partial frames only exist where the swap takes damage. A driver without it (llvmpipe on
 * Wayland, for one) is given the damage swap when partial refusals are asked for; the frame
 * then goes out through the plain swap, which damages the whole surface. */
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static void* real;
static int swaps;
static int partial_swaps;
static int refused_any;
static int damage_offered;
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

static int env_count(const char* name) {
  const char* n = getenv(name);
  return n ? atoi(n) : 0;
}

/* Whether the damage leaves some of the surface out: no rectangle covers all of it. */
static int partial(EGLDisplay d, EGLSurface s, const EGLint* rects, EGLint n) {
  static EGLBoolean (*query)(EGLDisplay, EGLSurface, EGLint, EGLint*);
  if (!query)
    query = (EGLBoolean(*)(EGLDisplay, EGLSurface, EGLint, EGLint*))lookup("eglQuerySurface");
  EGLint w = 0, h = 0;
  if (n <= 0 || !query(d, s, EGL_WIDTH, &w) || !query(d, s, EGL_HEIGHT, &h)) return 0;
  for (EGLint i = 0; i < n; ++i) {
    const EGLint* r = rects + 4 * i;
    if (r[0] <= 0 && r[1] <= 0 && r[0] + r[2] >= w && r[1] + r[3] >= h) return 0;
  }
  return 1;
}

static void log_swap(const char* what, int is_partial, const EGLint* rects, EGLint n) {
  fprintf(stderr, "egl: swap %d %s, damage ", swaps, what);
  if (!is_partial) fputs("whole", stderr);
  for (EGLint i = 0; is_partial && i < n; ++i)
    fprintf(stderr, "%s%d %d %d %d", i ? "; " : "", rects[4 * i], rects[4 * i + 1],
            rects[4 * i + 2], rects[4 * i + 3]);
  fputc('\n', stderr);
}

/* Whether this swap is one to refuse; counts every swap, and the partial ones apart. */
static int refuse(int is_partial, const EGLint* rects, EGLint n) {
  ++swaps;
  if (is_partial) ++partial_swaps;
  if (swaps > env_count("REFUSED_SWAPS") &&
      (!is_partial || partial_swaps > env_count("REFUSED_PARTIAL_SWAPS"))) {
    if (refused_any) log_swap("shown", is_partial, rects, n);
    return 0;
  }
  log_swap("refused", is_partial, rects, n);
  refused_any = 1;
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

static EGLBoolean plain_swap(EGLDisplay d, EGLSurface s) {
  static EGLBoolean (*f)(EGLDisplay, EGLSurface);
  if (!f) f = (EGLBoolean(*)(EGLDisplay, EGLSurface))lookup("eglSwapBuffers");
  return f(d, s);
}

EGLBoolean eglSwapBuffers(EGLDisplay d, EGLSurface s) {
  if (refuse(0, NULL, 0)) return EGL_FALSE;
  return plain_swap(d, s);
}

static EGLBoolean damage_khr(EGLDisplay d, EGLSurface s, const EGLint* rects, EGLint n) {
  if (refuse(partial(d, s, rects, n), rects, n)) return EGL_FALSE;
  return real_damage_khr ? real_damage_khr(d, s, rects, n) : plain_swap(d, s);
}

static EGLBoolean damage_ext(EGLDisplay d, EGLSurface s, const EGLint* rects, EGLint n) {
  if (refuse(partial(d, s, rects, n), rects, n)) return EGL_FALSE;
  return real_damage_ext(d, s, rects, n);
}

const char* eglQueryString(EGLDisplay d, EGLint name) {
  static const char* (*f)(EGLDisplay, EGLint);
  static char* offered;
  if (!f) f = (const char* (*)(EGLDisplay, EGLint))lookup("eglQueryString");
  const char* text = f(d, name);
  if (!text || d == EGL_NO_DISPLAY || name != EGL_EXTENSIONS ||
      !env_count("REFUSED_PARTIAL_SWAPS") || strstr(text, "swap_buffers_with_damage"))
    return text;
  if (!offered) {
    const char* more = " EGL_KHR_swap_buffers_with_damage";
    offered = malloc(strlen(text) + strlen(more) + 1);
    if (!offered) return text;
    strcpy(offered, text);
    strcat(offered, more);
  }
  damage_offered = 1;
  return offered;
}

__eglMustCastToProperFunctionPointerType eglGetProcAddress(const char* name) {
  static __eglMustCastToProperFunctionPointerType (*f)(const char*);
  if (!f) f = (__eglMustCastToProperFunctionPointerType(*)(const char*))lookup("eglGetProcAddress");
  __eglMustCastToProperFunctionPointerType p = f(name);
  if ((p || damage_offered) && strcmp(name, "eglSwapBuffersWithDamageKHR") == 0) {
    if (!damage_offered) real_damage_khr = (PFNEGLSWAPBUFFERSWITHDAMAGEKHRPROC)p;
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
FORWARD(EGLSurface, eglCreateWindowSurface,
        (EGLDisplay d, EGLConfig c, EGLNativeWindowType w, const EGLint* a), (d, c, w, a))
FORWARD(EGLBoolean, eglDestroySurface, (EGLDisplay d, EGLSurface s), (d, s))
FORWARD(EGLBoolean, eglMakeCurrent, (EGLDisplay d, EGLSurface a, EGLSurface b, EGLContext c),
        (d, a, b, c))
FORWARD(EGLBoolean, eglQuerySurface, (EGLDisplay d, EGLSurface s, EGLint a, EGLint* v),
        (d, s, a, v))
FORWARD(EGLSurface, eglGetCurrentSurface, (EGLint w), (w))
FORWARD(EGLContext, eglGetCurrentContext, (void), ())
FORWARD(EGLBoolean, eglDestroyContext, (EGLDisplay d, EGLContext c), (d, c))
FORWARD(EGLBoolean, eglTerminate, (EGLDisplay d), (d))
FORWARD(EGLBoolean, eglReleaseThread, (void), ())
