// The game's own message box in a browser page: a page has one canvas, so
// the box is painted inside it, centred over the game, by the same
// TMessageBoxPainter as the X11 box. It is modal: its own loop runs until it
// is answered, the game takes no input meanwhile, the application's timers
// keep firing, and the page stays alive because the loop gives the thread
// back to the browser between its turns (Asyncify).
#pragma once

#include <SDL_events.h>

#include <list>
#include <memory>
#include <string>

#include "platform/Backend.h"
#include "platform/sdl/BoxKeys.h"
#include "platform/sdl/MessageBoxPainter.h"

namespace platform {

class TCanvasMessageBox {
 public:
  // A box inside a canvas of `width` x `height` pixels.
  TCanvasMessageBox(TMessageBoxPainter& painter, const std::string& caption,
                    const std::string& text, TMessageKind kind, int width, int height);
  ~TCanvasMessageBox();
  TCanvasMessageBox(const TCanvasMessageBox&) = delete;
  TCanvasMessageBox& operator=(const TCanvasMessageBox&) = delete;

  // Runs the box's loop until it is answered: OK clicked, a key of
  // TBoxKeys, or a request to end the program (put in `after`, as are the
  // window's close requests). `modalOwner` (may be null) keeps the timers
  // and draws the game under the box.
  void Run(IModalOwner* modalOwner, std::list<SDL_Event>& after);

  // Paints the box over the frame being drawn (the canvas's own framebuffer
  // is bound).
  void DrawOver(int width, int height);

  // Where the box lies in the canvas.
  const TBoxRect& Place() const { return place_; }

 private:
  void Handle(const SDL_Event& event, std::list<SDL_Event>& after);
  // Shows the box again over the game, when nothing else redraws it.
  void Repaint(IModalOwner* modalOwner);

  TMessageBoxPainter& painter_;
  TMessageBoxLayout layout_;
  TBoxPixels pixels_;
  TButtonLook look_ = TButtonLook::Normal;
  TBoxRect place_;
  TBoxKeys keys_;
  unsigned texture_ = 0, framebuffer_ = 0;
  bool uploaded_ = false;
  bool mouseDown_ = false, mouseInside_ = false;
  bool answered_ = false, dirty_ = true;
};

}  // namespace platform
