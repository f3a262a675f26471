#include "platform/sdl/GlApi.h"

namespace platform::gl {

// Linked directly: nothing to look up.
void LoadFunctions() {}

}  // namespace platform::gl
