/*
 * Keeps the four answering keys as bits of one byte. A first press sets a key's bit, and a release
 * answers only if that bit was set, clearing it either way.
 */
#include "platform/sdl/BoxKeys.h"

namespace platform {

int TBoxKeys::Bit(SDL_Scancode key) {
  switch (key) {
    case SDL_SCANCODE_RETURN:
      return 1;
    case SDL_SCANCODE_KP_ENTER:
      return 2;
    case SDL_SCANCODE_SPACE:
      return 4;
    case SDL_SCANCODE_ESCAPE:
      return 8;
    default:
      return 0;
  }
}

bool TBoxKeys::Answers(SDL_Scancode key) { return Bit(key) != 0; }

void TBoxKeys::Down(SDL_Scancode key, bool repeat) {
  if (!repeat) armed_ |= static_cast<uint8_t>(Bit(key));
}

bool TBoxKeys::Up(SDL_Scancode key) {
  const int bit = Bit(key);
  const bool answers = (armed_ & bit) != 0;
  armed_ &= static_cast<uint8_t>(~bit);
  return answers;
}

}  // namespace platform
