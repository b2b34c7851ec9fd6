/* A stand-in for libEGL that the EGL start-up is run against in tests. Its answers come from
 * the environment:
 *   STUB_EGL_ES3_FAILS   set: a context of client version 3 cannot be made (EGL_BAD_MATCH)
 *   STUB_EGL_EXTENSIONS  the display's extension string
 *   STUB_EGL_NO_CONFIG   set: no config matches
 * It writes "stub: GetProcAddress NAME" to standard error for every function looked up, and
 * "stub: DestroyContext" and "stub: Terminate" for those calls.
 * Built with STUB_EGL_BROKEN it lacks eglSwapBuffers, so that loading it fails. */
#include <EGL/egl.h>
#include <stdio.h>
#include <stdlib.h>

static EGLint last_error = EGL_SUCCESS;
static int display_token, context_token, surface_token;

static void stub_fn(void) {}

EGLint eglGetError(void) {
  EGLint e = last_error;
  last_error = EGL_SUCCESS;
  return e;
}
__eglMustCastToProperFunctionPointerType eglGetProcAddress(const char* name) {
  fprintf(stderr, "stub: GetProcAddress %s\n", name);
  return (__eglMustCastToProperFunctionPointerType)stub_fn;
}
EGLDisplay eglGetDisplay(EGLNativeDisplayType d) {
  (void)d;
  return (EGLDisplay)&display_token;
}
EGLDisplay eglGetPlatformDisplay(EGLenum platform, void* d, const EGLAttrib* attrs) {
  (void)platform;
  (void)d;
  (void)attrs;
  return (EGLDisplay)&display_token;
}
EGLBoolean eglInitialize(EGLDisplay d, EGLint* major, EGLint* minor) {
  (void)d;
  if (major) *major = 1;
  if (minor) *minor = 5;
  return EGL_TRUE;
}
EGLBoolean eglBindAPI(EGLenum api) {
  (void)api;
  return EGL_TRUE;
}
EGLBoolean eglChooseConfig(EGLDisplay d, const EGLint* attrs, EGLConfig* configs, EGLint size,
                           EGLint* count) {
  (void)d;
  (void)attrs;
  if (getenv("STUB_EGL_NO_CONFIG")) {
    *count = 0;
    return EGL_TRUE;
  }
  if (configs && size > 0) configs[0] = (EGLConfig)&display_token;
  *count = 1;
  return EGL_TRUE;
}
EGLContext eglCreateContext(EGLDisplay d, EGLConfig c, EGLContext share, const EGLint* attrs) {
  (void)d;
  (void)c;
  (void)share;
  for (const EGLint* a = attrs; a && *a != EGL_NONE; a += 2)
    if (a[0] == EGL_CONTEXT_CLIENT_VERSION && a[1] == 3 && getenv("STUB_EGL_ES3_FAILS")) {
      last_error = EGL_BAD_MATCH;
      return EGL_NO_CONTEXT;
    }
  return (EGLContext)&context_token;
}
const char* eglQueryString(EGLDisplay d, EGLint name) {
  (void)d;
  if (name == EGL_EXTENSIONS) {
    const char* e = getenv("STUB_EGL_EXTENSIONS");
    return e ? e : "";
  }
  return "stub";
}
EGLSurface eglCreateWindowSurface(EGLDisplay d, EGLConfig c, EGLNativeWindowType w,
                                  const EGLint* attrs) {
  (void)d;
  (void)c;
  (void)w;
  (void)attrs;
  return (EGLSurface)&surface_token;
}
EGLBoolean eglDestroySurface(EGLDisplay d, EGLSurface s) {
  (void)d;
  (void)s;
  return EGL_TRUE;
}
EGLBoolean eglMakeCurrent(EGLDisplay d, EGLSurface draw, EGLSurface read, EGLContext c) {
  (void)d;
  (void)draw;
  (void)read;
  (void)c;
  return EGL_TRUE;
}
EGLSurface eglGetCurrentSurface(EGLint which) {
  (void)which;
  return EGL_NO_SURFACE;
}
EGLContext eglGetCurrentContext(void) {
  return EGL_NO_CONTEXT;
}
EGLBoolean eglDestroyContext(EGLDisplay d, EGLContext c) {
  (void)d;
  (void)c;
  fprintf(stderr, "stub: DestroyContext\n");
  return EGL_TRUE;
}
EGLBoolean eglTerminate(EGLDisplay d) {
  (void)d;
  fprintf(stderr, "stub: Terminate\n");
  return EGL_TRUE;
}
EGLBoolean eglReleaseThread(void) {
  return EGL_TRUE;
}
#ifndef STUB_EGL_BROKEN
EGLBoolean eglSwapBuffers(EGLDisplay d, EGLSurface s) {
  (void)d;
  (void)s;
  return EGL_TRUE;
}
#endif
