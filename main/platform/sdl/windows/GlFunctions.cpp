#include <SDL_video.h>

#include <string>

#include "platform/Errors.h"
#include "platform/sdl/GlApi.h"

#define PLATFORM_GL_DEFINE_POINTER(type, name) type platform_##name = nullptr;
extern "C" {
PLATFORM_GL_LOADED_FUNCTIONS(PLATFORM_GL_DEFINE_POINTER)
}

namespace platform::gl {

void LoadFunctions() {
  // The names are macros for the pointers: the driver is asked by the
  // function's own name.
#define PLATFORM_GL_LOAD(type, name)                                      \
  platform_##name = reinterpret_cast<type>(SDL_GL_GetProcAddress(#name)); \
  if (!platform_##name) throw Exception(std::string("the OpenGL driver lacks ") + #name);
  PLATFORM_GL_LOADED_FUNCTIONS(PLATFORM_GL_LOAD)
#undef PLATFORM_GL_LOAD
}

const TProfile& Profile() {
  static const TProfile profile{3, 3, SDL_GL_CONTEXT_PROFILE_CORE, "#version 330 core\n", true};
  return profile;
}

}  // namespace platform::gl
