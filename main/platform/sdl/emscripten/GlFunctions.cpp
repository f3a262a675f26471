#include <SDL_video.h>

#include "platform/sdl/GlApi.h"

namespace platform::gl {

// Linked directly: nothing to look up.
void LoadFunctions() {}

// WebGL 2: shaders in GLSL ES 3.00 with their precision stated; no texture
// swizzle.
const TProfile& Profile() {
  static const TProfile profile{3, 0, SDL_GL_CONTEXT_PROFILE_ES,
                                "#version 300 es\nprecision highp float;\nprecision highp int;\n",
                                false};
  return profile;
}

}  // namespace platform::gl
