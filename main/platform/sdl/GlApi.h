// OpenGL 3.3 core entry points: linked directly where the system's library
// exports them (X11), looked up in the driver where it does not (Windows).
// GlFunctions.h is the system's, from x11/ or windows/.
#pragma once

#include "GlFunctions.h"

namespace platform::gl {

// What differs between the GL the renderer is given on a system: desktop GL
// 3.3 core (X11, Windows) or OpenGL ES 3.0 (WebGL 2 in a browser). The
// renderer has one set of passes; it asks here where the two part.
struct TProfile {
  // The context SDL is asked for.
  int major = 3, minor = 3;
  int sdlProfileMask = 0;  // SDL_GLprofile
  // The first lines of every shader: the language version and, for ES, the
  // precision.
  const char* shaderHeader = "";
  // Whether textures can swizzle their channels (GL_TEXTURE_SWIZZLE_RGBA);
  // without it a one-channel coverage texture is stored as RGBA.
  bool textureSwizzle = true;
};

// The system's profile (GlFunctions.cpp of x11/, windows/, emscripten/).
const TProfile& Profile();

// Makes every function the renderer calls callable, with the window's
// context current. Raises platform::Exception naming a function the driver
// lacks.
void LoadFunctions();

// Compiles and links a vertex + fragment program, each source after the
// profile's shader header; raises platform::Exception
// with the driver's log when either fails.
GLuint BuildProgram(const char* vertexSource, const char* fragmentSource);

// Whether the current context names `extension` (GL 3 style query).
bool HasExtension(const char* extension);

}  // namespace platform::gl
