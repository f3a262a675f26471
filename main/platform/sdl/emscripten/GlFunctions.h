// OpenGL ES 3.0 in a browser (WebGL 2 underneath): emscripten links every
// function. The few desktop names the renderer uses that ES spells
// otherwise are given here, so that the renderer reads the same on every
// system; what ES lacks is in the profile (GlApi.h).
#pragma once

#include <GLES3/gl3.h>
// Extensions WebGL 2 may offer (anisotropic filtering).
#include <GLES2/gl2ext.h>

inline void glClearDepth(double depth) { glClearDepthf(static_cast<GLfloat>(depth)); }

// Named by the renderer only where the profile offers swizzling, which ES
// in a browser does not.
#ifndef GL_TEXTURE_SWIZZLE_RGBA
#define GL_TEXTURE_SWIZZLE_RGBA 0x8E46
#endif
