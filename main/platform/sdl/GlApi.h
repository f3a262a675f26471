// OpenGL 3.3 core entry points: linked directly where the system's library
// exports them (X11), looked up in the driver where it does not (Windows).
// GlFunctions.h is the system's, from x11/ or windows/.
#pragma once

#include "GlFunctions.h"

namespace platform::gl {

// Makes every function the renderer calls callable, with the window's
// context current. Raises platform::Exception naming a function the driver
// lacks.
void LoadFunctions();

// Compiles and links a vertex + fragment program; raises platform::Exception
// with the driver's log when either fails.
GLuint BuildProgram(const char* vertexSource, const char* fragmentSource);

// Whether the current context names `extension` (GL 3 style query).
bool HasExtension(const char* extension);

}  // namespace platform::gl
