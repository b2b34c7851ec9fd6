/*
 * A table of OpenGL ES entry points, one function-pointer field per function, together with the
 * loader that fills it. The list of functions is written once, in the FENRA_GLES_FUNCTIONS
 * X-macro. This header expands the list into the fields, and load_gles_functions expands it into
 * one lookup per entry. To make a new GL call available, add a line to the list; both the field
 * and its loading follow from it. gl2.h is included only for the GL types and enum names; calls go
 * through these pointers, never through the header's own functions.
 */
#pragma once
// The OpenGL ES entry points the GLES canvas calls, resolved by name through the EGL
// context's eglGetProcAddress so that the program never links against libGLESv2.

#include <GLES2/gl2.h>

#include <string>

#include "fenra/result.h"

namespace fenra {

// Fields start as nullptr. A value returned by a successful load_gles_functions has all of them
// non-null, because the loader fails on the first one it cannot resolve. Callers reach it through
// a shared_ptr to const, so the table is not changed once loaded.
struct GlesFunctions {
// Each entry is X(name, return type, parameter types...). The name is written without its "gl"
// prefix, which the loader adds when it looks the function up. Entries are loaded in list order,
// so a missing function is reported only if every entry above it resolved. The parameter types
// must match the GL prototype exactly, since the looked-up pointer is cast to this signature and
// called through it.
#define FENRA_GLES_FUNCTIONS(X)                                                                   \
  X(ActiveTexture, void, GLenum)                                                                  \
  X(AttachShader, void, GLuint, GLuint)                                                           \
  X(BindAttribLocation, void, GLuint, GLuint, const GLchar*)                                      \
  X(BindBuffer, void, GLenum, GLuint)                                                             \
  X(BindFramebuffer, void, GLenum, GLuint)                                                        \
  X(BindTexture, void, GLenum, GLuint)                                                            \
  X(BlendFunc, void, GLenum, GLenum)                                                              \
  X(BlendFuncSeparate, void, GLenum, GLenum, GLenum, GLenum)                                      \
  X(CopyTexSubImage2D, void, GLenum, GLint, GLint, GLint, GLint, GLint, GLsizei, GLsizei)         \
  X(BufferData, void, GLenum, GLsizeiptr, const void*, GLenum)                                    \
  X(CheckFramebufferStatus, GLenum, GLenum)                                                       \
  X(Clear, void, GLbitfield)                                                                      \
  X(ClearColor, void, GLfloat, GLfloat, GLfloat, GLfloat)                                         \
  X(CompileShader, void, GLuint)                                                                  \
  X(CreateProgram, GLuint)                                                                        \
  X(CreateShader, GLuint, GLenum)                                                                 \
  X(DeleteBuffers, void, GLsizei, const GLuint*)                                                  \
  X(DeleteFramebuffers, void, GLsizei, const GLuint*)                                             \
  X(DeleteProgram, void, GLuint)                                                                  \
  X(DeleteShader, void, GLuint)                                                                   \
  X(DeleteTextures, void, GLsizei, const GLuint*)                                                 \
  X(Disable, void, GLenum)                                                                        \
  X(DrawArrays, void, GLenum, GLint, GLsizei)                                                     \
  X(Enable, void, GLenum)                                                                         \
  X(EnableVertexAttribArray, void, GLuint)                                                        \
  X(DisableVertexAttribArray, void, GLuint)                                                       \
  X(Finish, void)                                                                                 \
  X(FramebufferTexture2D, void, GLenum, GLenum, GLenum, GLuint, GLint)                            \
  X(GenBuffers, void, GLsizei, GLuint*)                                                           \
  X(GenFramebuffers, void, GLsizei, GLuint*)                                                      \
  X(GenTextures, void, GLsizei, GLuint*)                                                          \
  X(GetProgramInfoLog, void, GLuint, GLsizei, GLsizei*, GLchar*)                                  \
  X(GetProgramiv, void, GLuint, GLenum, GLint*)                                                   \
  X(GetShaderInfoLog, void, GLuint, GLsizei, GLsizei*, GLchar*)                                   \
  X(GetShaderiv, void, GLuint, GLenum, GLint*)                                                    \
  X(GetUniformLocation, GLint, GLuint, const GLchar*)                                             \
  X(LinkProgram, void, GLuint)                                                                    \
  X(PixelStorei, void, GLenum, GLint)                                                             \
  X(ReadPixels, void, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*)                      \
  X(Scissor, void, GLint, GLint, GLsizei, GLsizei)                                                \
  X(ShaderSource, void, GLuint, GLsizei, const GLchar* const*, const GLint*)                      \
  X(TexImage2D, void, GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*) \
  X(TexParameteri, void, GLenum, GLenum, GLint)                                                   \
  X(TexSubImage2D, void, GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum,           \
    const void*)                                                                                  \
  X(Uniform1f, void, GLint, GLfloat)                                                              \
  X(Uniform1i, void, GLint, GLint)                                                                \
  X(Uniform2f, void, GLint, GLfloat, GLfloat)                                                     \
  X(Uniform4f, void, GLint, GLfloat, GLfloat, GLfloat, GLfloat)                                   \
  X(UniformMatrix4fv, void, GLint, GLsizei, GLboolean, const GLfloat*)                            \
  X(UseProgram, void, GLuint)                                                                     \
  X(VertexAttribPointer, void, GLuint, GLint, GLenum, GLboolean, GLsizei, const void*)            \
  X(Viewport, void, GLint, GLint, GLsizei, GLsizei)

// Turns one entry into a pointer field, for example X(Clear, void, GLbitfield) into void
// (*Clear)(GLbitfield) = nullptr. This lets callers write g.Clear(mask).
#define FENRA_GLES_MEMBER(name, ret, ...) ret (*name)(__VA_ARGS__) = nullptr;
  // Expands the whole list here, so the struct's fields follow the list's order.
  FENRA_GLES_FUNCTIONS(FENRA_GLES_MEMBER)
#undef FENRA_GLES_MEMBER
};

// Resolves every entry point with lookup ("gl" + name); fails naming the first one missing.
Result<GlesFunctions, std::string> load_gles_functions(void* (*lookup)(const char*));

}  // namespace fenra
