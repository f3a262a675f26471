// Windows virtual-key codes -> SDL scancodes, and the latch that keeps short
// taps from being lost between two polls.
#pragma once

#include <SDL_scancode.h>

#include <bitset>

namespace platform {

// The scancode of the physical key a virtual-key code names (the US layout's
// places for letters and digits); SDL_SCANCODE_UNKNOWN for codes without one.
SDL_Scancode ScancodeOfVirtualKey(int virtualKey);
// The other physical key the code also stands for (the right-hand Shift,
// Ctrl or Alt for the generic codes); SDL_SCANCODE_UNKNOWN when there is none.
SDL_Scancode SecondScancodeOfVirtualKey(int virtualKey);

// A key pressed and released between two passes of the message loop would
// never be seen by polling. The latch remembers every press until the end of
// the pass in which it was delivered, so the frame step of that pass reads
// the key as down.
class TKeyLatch {
 public:
  void Pressed(SDL_Scancode key) { latched_.set(key); }
  bool IsLatched(SDL_Scancode key) const { return latched_.test(key); }
  void EndOfPass() { latched_.reset(); }

 private:
  std::bitset<SDL_NUM_SCANCODES> latched_;
};

}  // namespace platform
