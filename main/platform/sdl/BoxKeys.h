// The keys that answer the game's own message box, on every window system
// that paints it (x11/SdlMessageBox, emscripten/CanvasMessageBox).
#pragma once

#include <SDL_scancode.h>

#include <cstdint>

namespace platform {

// Which keys answer a box: Return, the keypad's Enter, Space and Escape,
// whatever other keys are held. A key answers when it is let go after a
// press the box saw, as a push button does, so the game's key poll after the
// box never finds it down unless it is pressed again. A key held since
// before the box opened (its presses come as repeats) does not answer.
class TBoxKeys {
 public:
  static bool Answers(SDL_Scancode key);
  void Down(SDL_Scancode key, bool repeat);
  // True when this release answers the box.
  bool Up(SDL_Scancode key);
  bool AnyDown() const { return armed_ != 0; }

 private:
  static int Bit(SDL_Scancode key);
  uint8_t armed_ = 0;
};

}  // namespace platform
