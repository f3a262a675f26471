// The game's own message box on SDL: a second window of the game, owned by
// the game window (transient for it on X11, centred over it and above it),
// painted in software by TMessageBoxPainter. It is modal in the full sense:
// its own loop runs until it is answered, the game window takes no input
// meanwhile, and the application's timers keep firing and its window is
// redrawn when it needs it.
#pragma once

#include <SDL_events.h>
#include <SDL_scancode.h>

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>

#include "platform/Backend.h"
#include "platform/sdl/BoxKeys.h"

struct SDL_Window;

namespace platform {

class TMessageBoxPainter;

class TSdlMessageBox {
 public:
  // Whether a key is physically down right now; empty where only SDL's
  // events tell.
  using TKeyHeld = std::function<bool(SDL_Scancode)>;

  // Opens the box over `owner` (the game window; may be null) and gives it
  // the keyboard focus. Raises platform::Exception when the window cannot be
  // made. `held`: SDL also reports a key let go when the keyboard focus
  // moves between windows; the box takes a release for real only when the
  // key is up.
  TSdlMessageBox(SDL_Window* owner, TMessageBoxPainter& painter, const std::string& caption,
                 const std::string& text, TMessageKind kind, TKeyHeld held = {});
  // Closes the box; the focus goes back to the owner if the box had it.
  ~TSdlMessageBox();
  TSdlMessageBox(const TSdlMessageBox&) = delete;
  TSdlMessageBox& operator=(const TSdlMessageBox&) = delete;

  // Runs the box's loop until it is answered: OK clicked, a key of TBoxKeys,
  // the window manager's close button, or a request to end the program.
  // The owner window's close requests and the request to end the program
  // are put in `after`, for the game once the box is gone; its other input
  // is dropped. `modalOwner` (may be null) keeps the timers.
  void Run(IModalOwner* modalOwner, std::list<SDL_Event>& after);

  SDL_Window* Window() const { return window_; }

 private:
  // The next event, waiting up to `ms` milliseconds for one.
  bool NextEvent(SDL_Event& event, int ms);
  void Handle(const SDL_Event& event, std::list<SDL_Event>& after, bool& ownerExposed);
  void Present();

  SDL_Window* owner_;
  SDL_Window* window_ = nullptr;
  TMessageBoxPainter& painter_;
  struct Picture;
  std::unique_ptr<Picture> picture_;
  uint32_t windowId_ = 0, ownerId_ = 0;
  TBoxKeys keys_;
  TKeyHeld held_;
  SDL_Scancode releasing_ = SDL_SCANCODE_UNKNOWN;  // answers once it is physically up
  bool mouseDown_ = false, mouseInside_ = false;
  bool answered_ = false, dirty_ = true;
  static int boxesOpened_;  // on the GUI thread only
};

}  // namespace platform
