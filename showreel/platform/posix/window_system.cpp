#include "platform/window_system.h"

#include <X11/Xlib.h>

#include <cstring>

namespace {

XErrorHandler defaultXErrorHandler = nullptr;

// Asking Mesa's GLX for vertical sync makes the X server answer with
// GLXBadContextTag, and Xlib's default handler would end the program on it.
// That error is harmless; every other one is handled as before.
int onXError(Display* display, XErrorEvent* event) {
  char name[80] = "";
  XGetErrorText(display, event->error_code, name, sizeof name);
  if (std::strcmp(name, "GLXBadContextTag") == 0) return 0;
  return defaultXErrorHandler(display, event);
}

}  // namespace

void prepareWindowSystem() {
  XErrorHandler previous = XSetErrorHandler(onXError);
  if (previous != onXError) defaultXErrorHandler = previous;
}
