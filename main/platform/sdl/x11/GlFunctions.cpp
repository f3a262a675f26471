#include <SDL_video.h>

#include "platform/sdl/GlApi.h"

namespace platform::gl {

// Linked directly: nothing to look up.
void LoadFunctions() {}

const TProfile& Profile() {
  static const TProfile profile{3, 3, SDL_GL_CONTEXT_PROFILE_CORE, "#version 330 core\n", true};
  return profile;
}

}  // namespace platform::gl
