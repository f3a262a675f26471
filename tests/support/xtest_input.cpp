/*
 * Sends fake key, button and pointer events through XTEST on a connection of its own, and sets the
 * keyboard focus. The constructor opens the display and checks for the extension; if either fails,
 * display_ stays null and every later call does nothing or returns false. Each event is followed
 * by XSync, so the server has handled it before the call returns.
 */
#include "xtest_input.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace testsupport {

namespace {

// A window may be gone by the time a test moves the pointer over it; the
// default handler would end the test program for that.
int IgnoreError(Display*, XErrorEvent*) { return 0; }

}  // namespace

XTestInput::XTestInput() {
  // The handler is set for the whole process, before the connection opens, so errors about a
  // vanished window are dropped.
  XSetErrorHandler(IgnoreError);
  display_ = XOpenDisplay(nullptr);
  if (!display_) return;
  int eventBase = 0, errorBase = 0, major = 0, minor = 0;
  // Without XTEST the connection is closed and display_ reset, so Available() reports false.
  if (!XTestQueryExtension(display_, &eventBase, &errorBase, &major, &minor)) {
    XCloseDisplay(display_);
    display_ = nullptr;
  }
}

XTestInput::~XTestInput() {
  if (display_) XCloseDisplay(display_);
}

bool XTestInput::Key(const std::string& key, bool down, unsigned long delayMs) {
  if (!display_) return false;
  const KeySym symbol = XStringToKeysym(key.c_str());
  if (symbol == NoSymbol) return false;
  // A code of 0 means this keyboard has no key for the symbol.
  const KeyCode code = XKeysymToKeycode(display_, symbol);
  if (code == 0) return false;
  // The server waits delayMs before processing the event; Tap uses this to time the release.
  XTestFakeKeyEvent(display_, code, down ? True : False, delayMs);
  XSync(display_, False);
  return true;
}

bool XTestInput::KeyDown(const std::string& key) { return Key(key, true); }

bool XTestInput::KeyUp(const std::string& key) { return Key(key, false); }

bool XTestInput::Tap(const std::string& key, std::chrono::milliseconds hold) {
  if (!KeyDown(key)) return false;
  // The server times the release itself, so a busy test process cannot make
  // the press last longer than asked.
  return Key(key, false, static_cast<unsigned long>(hold.count()));
}

void XTestInput::MoveTo(int rootX, int rootY) {
  if (!display_) return;
  XTestFakeMotionEvent(display_, DefaultScreen(display_), rootX, rootY, CurrentTime);
  XSync(display_, False);
}

bool XTestInput::MoveTo(unsigned long window, int x, int y) {
  if (!display_) return false;
  int rootX = 0, rootY = 0;
  Window child = 0;
  // A zero result means the point could not be mapped onto the root window, and the pointer is
  // left where it was.
  if (!XTranslateCoordinates(display_, window, DefaultRootWindow(display_), x, y, &rootX, &rootY,
                             &child)) {
    return false;
  }
  MoveTo(rootX, rootY);
  return true;
}

void XTestInput::ButtonDown(int button) {
  if (!display_) return;
  XTestFakeButtonEvent(display_, static_cast<unsigned>(button), True, CurrentTime);
  XSync(display_, False);
}

void XTestInput::ButtonUp(int button) {
  if (!display_) return;
  XTestFakeButtonEvent(display_, static_cast<unsigned>(button), False, CurrentTime);
  XSync(display_, False);
}

bool XTestInput::ClickAt(unsigned long window, int x, int y, int button) {
  if (!MoveTo(window, x, y)) return false;
  ButtonDown(button);
  ButtonUp(button);
  return true;
}

void XTestInput::FocusWindow(unsigned long window) {
  if (!display_) return;
  // If the window later becomes unviewable, focus falls back to the pointer root, where keys go to
  // the window under the pointer.
  XSetInputFocus(display_, window, RevertToPointerRoot, CurrentTime);
  XSync(display_, False);
}

}  // namespace testsupport
