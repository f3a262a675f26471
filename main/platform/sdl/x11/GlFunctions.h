// OpenGL on X11: Mesa's libGL/libOpenGL export every core function, so the
// prototypes are linked directly rather than loaded.
#pragma once

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>
