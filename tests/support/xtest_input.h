// Input for end-to-end tests through the XTEST extension of the display
// named by DISPLAY: the X server sees these events as coming from a real
// keyboard and mouse, so a program that polls the physical key state reads
// them exactly as it would read a player's.
//
// Every call is sent and flushed at once (XSync), from the test's own
// connection: no helper process and no timing of ours between a press and
// its release except the hold the caller asks for.
//
// Keys go to the window that has the input focus (or, with focus on the
// pointer root, to the window under the pointer); FocusWindow picks one.
#pragma once

#include <chrono>
#include <string>

struct _XDisplay;

namespace testsupport {

class XTestInput {
 public:
  // Opens its own connection; Available() is false when there is no display
  // or the server lacks XTEST.
  XTestInput();
  ~XTestInput();
  XTestInput(const XTestInput&) = delete;
  XTestInput& operator=(const XTestInput&) = delete;

  bool Available() const { return display_ != nullptr; }

  // `key` is an X key name: "Up", "Escape", "space", "F4", "Return".
  // False when the name is unknown or the keyboard has no key for it.
  bool KeyDown(const std::string& key);
  bool KeyUp(const std::string& key);
  // Down, held for `hold`, then up; the X server times the release, so the
  // press lasts `hold` however late this process runs. Returns once the
  // release has been processed.
  bool Tap(const std::string& key, std::chrono::milliseconds hold = std::chrono::milliseconds(60));

  // The pointer to (x, y) of the root window, or of `window`'s client area.
  void MoveTo(int rootX, int rootY);
  bool MoveTo(unsigned long window, int x, int y);
  // Mouse button 1 = left.
  void ButtonDown(int button = 1);
  void ButtonUp(int button = 1);
  // Moves to (x, y) of `window` and clicks there.
  bool ClickAt(unsigned long window, int x, int y, int button = 1);

  // Gives `window` the keyboard focus, as a window manager would on a click.
  void FocusWindow(unsigned long window);

 private:
  bool Key(const std::string& key, bool down, unsigned long delayMs = 0);
  _XDisplay* display_ = nullptr;
};

}  // namespace testsupport
