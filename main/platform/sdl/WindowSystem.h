// What the window system under SDL decides, one file per system (x11/,
// windows/ and emscripten/; CMake picks one): which video driver to ask for, the physical
// keyboard, the message box and its loop, the window's native name. The rest
// of the back end (SdlBackend, the renderer) is the same everywhere.
#pragma once

#include <SDL_events.h>

#include <cstdint>
#include <list>
#include <memory>
#include <string>

#include "platform/Backend.h"

struct SDL_Window;

namespace platform {

struct TWindowPlacement;

// Before SDL's video starts: the driver to ask for when the environment
// names none.
void ChooseVideoDriver();

class TWindowSystem {
 public:
  // The game window is open and its GL context current.
  TWindowSystem(SDL_Window* window, const TWindowPlacement& placement);
  ~TWindowSystem();
  TWindowSystem(const TWindowSystem&) = delete;
  TWindowSystem& operator=(const TWindowSystem&) = delete;

  // The physical key's state now, whatever window has the focus.
  bool IsKeyDown(int virtualKey);
  // Between these the polls may share one reading of the keyboard.
  void BeginKeyPolls();
  void EndKeyPolls();
  // The keyboard may have changed meanwhile (a box was open): the next poll
  // reads it again.
  void ForgetKeys();

  // Moves every event the window system has made so far into SDL's queue.
  void Gather();
  // Waits up to `ms` milliseconds for an event and takes it; false when none
  // came.
  bool WaitEvent(SDL_Event& event, int ms);

  // Shows the box, owned by the game window, and returns once it is
  // answered; `owner` (may be null) keeps the timers meanwhile. The game
  // window's close requests and the request to end the program that came
  // while it was open are put in `after`. Raises platform::Exception when no
  // box can be shown.
  void RunMessageBox(const std::string& caption, const std::string& text, TMessageKind kind,
                     IModalOwner* owner, std::list<SDL_Event>& after);

  // Paints what the window system shows over the game in the drawn frame,
  // before it is read back or presented (the browser's message box, which
  // lies inside the game's canvas); nothing on systems with windows.
  void DrawOver(int width, int height);
  // A frame has been presented: where the program shares its thread with
  // the page (the browser), it waits here for the page's next frame.
  void Presented();

  // The window system's id of the game window (an X11 window id, a HWND).
  uintptr_t NativeWindowId() const;

 private:
  struct TState;
  std::unique_ptr<TState> state_;
};

}  // namespace platform
