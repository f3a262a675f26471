// OpenGL 3.3 core entry points. Mesa's libGL/libOpenGL export every core
// function, so the prototypes are linked directly rather than loaded.
#pragma once

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>

namespace platform::gl {

// Compiles and links a vertex + fragment program; raises platform::Exception
// with the driver's log when either fails.
GLuint BuildProgram(const char* vertexSource, const char* fragmentSource);

// Whether the current context names `extension` (GL 3 style query).
bool HasExtension(const char* extension);

}  // namespace platform::gl
