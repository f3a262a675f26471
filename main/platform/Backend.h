// The one interface between the platform model and what is underneath it: a
// real window (sdl) or a scripted stand-in (headless). The model calls it;
// the game never sees it.
#pragma once

#include <string>

namespace platform {

class TForm;
class TGLBitmapFont;

enum class TMouseAction { Down, Move, Up };
enum TMouseButton { mbLeft, mbRight, mbMiddle };

struct TInputEvent {
  enum Type { Mouse, CloseRequest } type = Mouse;
  TMouseAction action = TMouseAction::Move;
  TMouseButton button = mbLeft;
  int x = 0, y = 0;  // client pixels, origin top-left, Y down
};

enum class TMessageKind { Information, Error };

// The application's part in a modal box's own message loop: while the box
// waits for its answer, the window timers still fire and the window is drawn
// again when it needs it; the frame clock does not tick.
class IModalOwner {
 public:
  // Fires the timers that are due and draws the window if one fired or if
  // `exposed` (the window's picture was lost). Returns the seconds until the
  // next timer is due; infinity when none is running.
  virtual double ModalIdle(bool exposed) = 0;

 protected:
  ~IModalOwner() = default;
};

class IPlatformBackend {
 public:
  virtual ~IPlatformBackend() = default;

  // Opens the form's window (size, position, caption, border). Raises when
  // there is no display to open it on.
  virtual void OpenWindow(const TForm& form) = 0;
  virtual void CloseWindow() = 0;

  // Seconds from a high-resolution counter.
  virtual double Now() = 0;
  // Takes the next pending input event; false when there is none.
  virtual bool PollEvent(TInputEvent& event) = 0;
  // Blocks until input arrives or `seconds` have passed (used when nothing
  // needs to be drawn, so an idle program does not spin).
  virtual void WaitEvent(double seconds) = 0;
  // The physical state of a key (Windows virtual-key code) right now.
  virtual bool IsKeyDown(int virtualKey) = 0;
  // The polls of one frame step come microseconds apart, while reading the
  // keyboard may cost a round trip to the display: between these two calls
  // a back end may answer every poll from one reading, taken at the first
  // of them (and taken again after a message box). Outside, every poll
  // reads the keyboard afresh.
  virtual void BeginKeyPolls() {}
  virtual void EndKeyPolls() {}

  // A modal box with one OK button; returns when it is dismissed. The text is
  // 8-bit Windows-1251; a carriage return separates lines. While it is open
  // the window takes no input and `owner` (when given) keeps its timers.
  virtual void ShowMessageBox(const std::string& caption, const std::string& text,
                              TMessageKind kind, IModalOwner* owner) = 0;

  // Draws the form: its viewer's scene through its camera, and the panels
  // lying over the viewer.
  virtual void Render(const TForm& form) = 0;

  // Makes the glyphs of a font the form draws with, once its window is open.
  // Raises platform::Exception naming the file the font was looked for in
  // (or, where the system finds no file at all, the font) when it cannot be
  // loaded.
  virtual void LoadFont(const TGLBitmapFont& font) = 0;
};

}  // namespace platform
