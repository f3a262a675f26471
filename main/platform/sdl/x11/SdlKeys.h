// Windows virtual-key codes -> the physical keys that make them, and the
// keyboard of an X display read at the moment of the question.
//
// A key poll is the state of the physical key now: whatever window has the
// focus, whether or not a message box is open, with nothing queued. On X11
// that is the display's key map (XQueryKeymap), not SDL's keyboard state,
// which follows key events to the focused window (the message box's, while
// one is open).
#pragma once

#include <SDL_scancode.h>

#include "platform/sdl/VirtualKeys.h"

struct _XDisplay;

namespace platform {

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

// Waits until the server has handled every request sent so far: every event
// it made before then can now be read from the connection.
void SyncWithServer(_XDisplay* display);

// The physical keyboard of an X display. A question asks the server for the
// key map at that moment (one round trip), except inside a batch, whose
// questions share the map read at the first of them; the Num Lock state is
// asked for only when a keypad key that depends on it is down.
class TX11Keyboard {
 public:
  explicit TX11Keyboard(_XDisplay* display) : display_(display) {}
  bool IsDown(int virtualKey);
  void BeginBatch() {
    batch_ = true;
    read_ = false;
  }
  void EndBatch() { batch_ = read_ = false; }
  // The keyboard may have changed meanwhile (a message box was open): the
  // next question reads it again, in a batch too.
  void Forget() { read_ = false; }

 private:
  bool NumLockOn();
  _XDisplay* display_;
  char keys_[32] = {};
  bool batch_ = false, read_ = false;
};

}  // namespace platform
