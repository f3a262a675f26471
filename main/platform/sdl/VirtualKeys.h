// The physical keys a Windows virtual-key code names, as SDL's scancodes.
#pragma once

#include <SDL_scancode.h>

namespace platform {

// The scancode of the physical key a virtual-key code names (the US layout's
// places for letters and digits); SDL_SCANCODE_UNKNOWN for codes without one.
SDL_Scancode ScancodeOfVirtualKey(int virtualKey);
// The other physical key the code also stands for (the right-hand Shift,
// Ctrl or Alt for the generic codes, the keypad's Enter); SDL_SCANCODE_UNKNOWN
// when there is none.
SDL_Scancode SecondScancodeOfVirtualKey(int virtualKey);

}  // namespace platform
