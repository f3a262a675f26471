// OpenGL on Windows: opengl32.dll exports the functions of OpenGL 1.1 only.
// Those of later versions that the renderer calls are looked up in the
// driver once a context is current (gl::LoadFunctions) and called through
// pointers under their own names, so the renderer's calls read the same on
// every system. windows.h stays out: its near/far macros would break the
// renderer.
#pragma once

#ifndef APIENTRY
// GL/gl.h and GL/glext.h put APIENTRY in every prototype and PFN pointer type, and windows.h,
// which would define it, stays out. __stdcall is the convention of opengl32.dll and the drivers; a
// pointer typed with another convention would unbalance the stack on 32-bit builds.
#define APIENTRY __stdcall
#endif
#ifndef WINGDIAPI
// Marks the OpenGL 1.1 prototypes in GL/gl.h as imported from a DLL, so those calls go through
// opengl32.dll's import table and need no pointer here.
#define WINGDIAPI __declspec(dllimport)
#endif
#include <GL/gl.h>
#include <GL/glext.h>

// The functions beyond OpenGL 1.1: their pointer types and names.
#define PLATFORM_GL_LOADED_FUNCTIONS(X)                          \
  X(PFNGLACTIVETEXTUREPROC, glActiveTexture)                     \
  X(PFNGLATTACHSHADERPROC, glAttachShader)                       \
  X(PFNGLBINDBUFFERPROC, glBindBuffer)                           \
  X(PFNGLBINDFRAMEBUFFERPROC, glBindFramebuffer)                 \
  X(PFNGLBINDRENDERBUFFERPROC, glBindRenderbuffer)               \
  X(PFNGLBINDSAMPLERPROC, glBindSampler)                         \
  X(PFNGLBINDVERTEXARRAYPROC, glBindVertexArray)                 \
  X(PFNGLBLITFRAMEBUFFERPROC, glBlitFramebuffer)                 \
  X(PFNGLBUFFERDATAPROC, glBufferData)                           \
  X(PFNGLBUFFERSUBDATAPROC, glBufferSubData)                     \
  X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, glCheckFramebufferStatus)   \
  X(PFNGLCOMPILESHADERPROC, glCompileShader)                     \
  X(PFNGLCREATEPROGRAMPROC, glCreateProgram)                     \
  X(PFNGLCREATESHADERPROC, glCreateShader)                       \
  X(PFNGLDELETEBUFFERSPROC, glDeleteBuffers)                     \
  X(PFNGLDELETEFRAMEBUFFERSPROC, glDeleteFramebuffers)           \
  X(PFNGLDELETEPROGRAMPROC, glDeleteProgram)                     \
  X(PFNGLDELETERENDERBUFFERSPROC, glDeleteRenderbuffers)         \
  X(PFNGLDELETESAMPLERSPROC, glDeleteSamplers)                   \
  X(PFNGLDELETESHADERPROC, glDeleteShader)                       \
  X(PFNGLDELETEVERTEXARRAYSPROC, glDeleteVertexArrays)           \
  X(PFNGLDRAWARRAYSINSTANCEDPROC, glDrawArraysInstanced)         \
  X(PFNGLENABLEVERTEXATTRIBARRAYPROC, glEnableVertexAttribArray) \
  X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, glFramebufferRenderbuffer) \
  X(PFNGLGENBUFFERSPROC, glGenBuffers)                           \
  X(PFNGLGENFRAMEBUFFERSPROC, glGenFramebuffers)                 \
  X(PFNGLGENRENDERBUFFERSPROC, glGenRenderbuffers)               \
  X(PFNGLGENSAMPLERSPROC, glGenSamplers)                         \
  X(PFNGLGENVERTEXARRAYSPROC, glGenVertexArrays)                 \
  X(PFNGLGENERATEMIPMAPPROC, glGenerateMipmap)                   \
  X(PFNGLGETPROGRAMINFOLOGPROC, glGetProgramInfoLog)             \
  X(PFNGLGETPROGRAMIVPROC, glGetProgramiv)                       \
  X(PFNGLGETSHADERINFOLOGPROC, glGetShaderInfoLog)               \
  X(PFNGLGETSHADERIVPROC, glGetShaderiv)                         \
  X(PFNGLGETSTRINGIPROC, glGetStringi)                           \
  X(PFNGLGETUNIFORMLOCATIONPROC, glGetUniformLocation)           \
  X(PFNGLLINKPROGRAMPROC, glLinkProgram)                         \
  X(PFNGLRENDERBUFFERSTORAGEPROC, glRenderbufferStorage)         \
  X(PFNGLSAMPLERPARAMETERFPROC, glSamplerParameterf)             \
  X(PFNGLSAMPLERPARAMETERIPROC, glSamplerParameteri)             \
  X(PFNGLSHADERSOURCEPROC, glShaderSource)                       \
  X(PFNGLUNIFORM1IPROC, glUniform1i)                             \
  X(PFNGLUNIFORM4FPROC, glUniform4f)                             \
  X(PFNGLUNIFORMMATRIX4FVPROC, glUniformMatrix4fv)               \
  X(PFNGLUSEPROGRAMPROC, glUseProgram)                           \
  X(PFNGLVERTEXATTRIBDIVISORPROC, glVertexAttribDivisor)         \
  X(PFNGLVERTEXATTRIBPOINTERPROC, glVertexAttribPointer)

// This declares one extern pointer per list entry, with C linkage to match the definitions in
// GlFunctions.cpp, which also sit in extern "C". Each pointer stays null until gl::LoadFunctions
// has run with a current context, so no listed function may be called before then.
#define PLATFORM_GL_DECLARE_POINTER(type, name) extern type platform_##name;
extern "C" {
// Adding a function to the list declares, defines and loads its pointer at once. Its name macro
// below must still be added by hand, since a macro expansion cannot produce #define lines.
PLATFORM_GL_LOADED_FUNCTIONS(PLATFORM_GL_DECLARE_POINTER)
}
#undef PLATFORM_GL_DECLARE_POINTER

// From here on each listed name stands for its pointer: the renderer's
// glActiveTexture(GL_TEXTURE0) becomes platform_glActiveTexture(GL_TEXTURE0), a call through the
// loaded pointer. These macros must follow the includes, or a header read after them would see the
// pointer names in place of its own.
#define glActiveTexture platform_glActiveTexture
#define glAttachShader platform_glAttachShader
#define glBindBuffer platform_glBindBuffer
#define glBindFramebuffer platform_glBindFramebuffer
#define glBindRenderbuffer platform_glBindRenderbuffer
// Samplers, together with glGenSamplers, glDeleteSamplers and the two glSamplerParameter calls,
// are core only from OpenGL 3.3, the version Profile asks for. A driver that returns no address
// for one of them makes LoadFunctions throw before any drawing.
#define glBindSampler platform_glBindSampler
#define glBindVertexArray platform_glBindVertexArray
#define glBlitFramebuffer platform_glBlitFramebuffer
#define glBufferData platform_glBufferData
#define glBufferSubData platform_glBufferSubData
#define glCheckFramebufferStatus platform_glCheckFramebufferStatus
#define glCompileShader platform_glCompileShader
#define glCreateProgram platform_glCreateProgram
#define glCreateShader platform_glCreateShader
#define glDeleteBuffers platform_glDeleteBuffers
#define glDeleteFramebuffers platform_glDeleteFramebuffers
#define glDeleteProgram platform_glDeleteProgram
#define glDeleteRenderbuffers platform_glDeleteRenderbuffers
#define glDeleteSamplers platform_glDeleteSamplers
#define glDeleteShader platform_glDeleteShader
#define glDeleteVertexArrays platform_glDeleteVertexArrays
// Instanced drawing goes with glVertexAttribDivisor below: an attribute with a nonzero divisor
// advances once per instance rather than once per vertex.
#define glDrawArraysInstanced platform_glDrawArraysInstanced
#define glEnableVertexAttribArray platform_glEnableVertexAttribArray
#define glFramebufferRenderbuffer platform_glFramebufferRenderbuffer
#define glGenBuffers platform_glGenBuffers
#define glGenFramebuffers platform_glGenFramebuffers
#define glGenRenderbuffers platform_glGenRenderbuffers
#define glGenSamplers platform_glGenSamplers
#define glGenVertexArrays platform_glGenVertexArrays
#define glGenerateMipmap platform_glGenerateMipmap
#define glGetProgramInfoLog platform_glGetProgramInfoLog
#define glGetProgramiv platform_glGetProgramiv
#define glGetShaderInfoLog platform_glGetShaderInfoLog
#define glGetShaderiv platform_glGetShaderiv
#define glGetStringi platform_glGetStringi
#define glGetUniformLocation platform_glGetUniformLocation
#define glLinkProgram platform_glLinkProgram
#define glRenderbufferStorage platform_glRenderbufferStorage
#define glSamplerParameterf platform_glSamplerParameterf
#define glSamplerParameteri platform_glSamplerParameteri
#define glShaderSource platform_glShaderSource
#define glUniform1i platform_glUniform1i
#define glUniform4f platform_glUniform4f
#define glUniformMatrix4fv platform_glUniformMatrix4fv
#define glUseProgram platform_glUseProgram
#define glVertexAttribDivisor platform_glVertexAttribDivisor
// A listed function whose line here is missing does not compile in the renderer, because without
// GL_GLEXT_PROTOTYPES glext.h declares only its pointer type.
#define glVertexAttribPointer platform_glVertexAttribPointer
