// Windows virtual-key codes -> the physical keys that make them, the same
// on every window system whose keyboard SDL names.
#include "platform/sdl/VirtualKeys.h"

namespace platform {

// Ranges whose codes run in the same order as SDL's scancodes are turned into one by an offset;
// every other code is listed.
SDL_Scancode ScancodeOfVirtualKey(int vk) {
  if (vk >= 'A' && vk <= 'Z') return static_cast<SDL_Scancode>(SDL_SCANCODE_A + (vk - 'A'));
  // SDL puts 0 after 9, so '0' cannot share the offset used for '1'..'9'.
  if (vk >= '1' && vk <= '9') return static_cast<SDL_Scancode>(SDL_SCANCODE_1 + (vk - '1'));
  if (vk == '0') return SDL_SCANCODE_0;
  // Twelve codes: 0x72 gives SDL_SCANCODE_F1 + 2, which is F3.
  if (vk >= 0x70 && vk <= 0x7B)
    return static_cast<SDL_Scancode>(SDL_SCANCODE_F1 + (vk - 0x70));  // F1..F12
  // SDL also puts keypad 0 after keypad 9: 0x63 gives SDL_SCANCODE_KP_1 + 2, which is keypad 3,
  // while 0x60 is handled on its own.
  if (vk >= 0x60 && vk <= 0x69) {                                     // numeric keypad 0..9
    return vk == 0x60 ? SDL_SCANCODE_KP_0
                      : static_cast<SDL_Scancode>(SDL_SCANCODE_KP_1 + (vk - 0x61));
  }
  switch (vk) {
    case 0x08:
      return SDL_SCANCODE_BACKSPACE;
    case 0x09:
      return SDL_SCANCODE_TAB;
    case 0x0D:
      return SDL_SCANCODE_RETURN;
    // Shift, Ctrl and Alt without a side give the left key here; SecondScancodeOfVirtualKey gives
    // the right one.
    case 0x10:
      return SDL_SCANCODE_LSHIFT;
    case 0x11:
      return SDL_SCANCODE_LCTRL;
    case 0x12:
      return SDL_SCANCODE_LALT;
    case 0x13:
      return SDL_SCANCODE_PAUSE;
    case 0x1B:
      return SDL_SCANCODE_ESCAPE;
    case 0x20:
      return SDL_SCANCODE_SPACE;
    case 0x21:
      return SDL_SCANCODE_PAGEUP;
    case 0x22:
      return SDL_SCANCODE_PAGEDOWN;
    case 0x23:
      return SDL_SCANCODE_END;
    case 0x24:
      return SDL_SCANCODE_HOME;
    case 0x25:
      return SDL_SCANCODE_LEFT;
    case 0x26:
      return SDL_SCANCODE_UP;
    case 0x27:
      return SDL_SCANCODE_RIGHT;
    case 0x28:
      return SDL_SCANCODE_DOWN;
    case 0x2D:
      return SDL_SCANCODE_INSERT;
    case 0x2E:
      return SDL_SCANCODE_DELETE;
    // The codes with a side name exactly one key, so 0xA0 and 0x10 both give the left Shift.
    case 0xA0:
      return SDL_SCANCODE_LSHIFT;
    case 0xA1:
      return SDL_SCANCODE_RSHIFT;
    case 0xA2:
      return SDL_SCANCODE_LCTRL;
    case 0xA3:
      return SDL_SCANCODE_RCTRL;
    case 0xA4:
      return SDL_SCANCODE_LALT;
    case 0xA5:
      return SDL_SCANCODE_RALT;
    default:
      return SDL_SCANCODE_UNKNOWN;
  }
}

// Only four codes have a second key; every other code gives SDL_SCANCODE_UNKNOWN, which callers
// skip.
SDL_Scancode SecondScancodeOfVirtualKey(int vk) {
  switch (vk) {
    case 0x0D:
      return SDL_SCANCODE_KP_ENTER;
    case 0x10:
      return SDL_SCANCODE_RSHIFT;
    case 0x11:
      return SDL_SCANCODE_RCTRL;
    case 0x12:
      return SDL_SCANCODE_RALT;
    default:
      return SDL_SCANCODE_UNKNOWN;
  }
}

}  // namespace platform
