// Windows virtual-key codes -> the physical keys that make them, and the
// keyboard of an X display read at the moment of the question.
//
// A key poll is the state of the physical key now: whatever window has the
// focus, whether or not a message box is open, with nothing queued. On X11
// that is the display's key map (XQueryKeymap), not SDL's keyboard state,
// which follows key events to the focused window and is reset around SDL's
// own message boxes.
#pragma once

#include <SDL_scancode.h>

struct _XDisplay;

namespace platform {

// The scancode of the physical key a virtual-key code names (the US layout's
// places for letters and digits); SDL_SCANCODE_UNKNOWN for codes without one.
SDL_Scancode ScancodeOfVirtualKey(int virtualKey);
// The other physical key the code also stands for (the right-hand Shift,
// Ctrl or Alt for the generic codes, the keypad's Enter); SDL_SCANCODE_UNKNOWN
// when there is none.
SDL_Scancode SecondScancodeOfVirtualKey(int virtualKey);

// A keypad key means its navigation key (arrow, Home, Delete...) with Num
// Lock off and its digit with Num Lock on; every other key means itself.
enum class TNumLock { Either, Off, On };

struct TKeySymbol {
  unsigned long keysym = 0;  // an X KeySym; 0 for none
  TNumLock when = TNumLock::Either;
};

// The key symbols whose keys make the virtual-key code: the main key and, for
// some codes, a second one (the right-hand Shift for Shift, the keypad's
// arrows for the arrows). Both are 0 for codes without a key.
struct TVirtualKeySymbols {
  TKeySymbol first, second;
};
TVirtualKeySymbols KeySymbolsOfVirtualKey(int virtualKey);

// The physical keyboard of an X display. Each question asks the server for
// the key map at that moment (one round trip); the Num Lock state is asked
// for only when a keypad key that depends on it is down.
// Waits until the server has handled every request sent so far: every event
// it made before then can now be read from the connection.
void SyncWithServer(_XDisplay* display);

class TX11Keyboard {
 public:
  explicit TX11Keyboard(_XDisplay* display) : display_(display) {}
  bool IsDown(int virtualKey);

 private:
  bool NumLockOn();
  _XDisplay* display_;
};

}  // namespace platform
