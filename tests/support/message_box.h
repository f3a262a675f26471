// SDL's message boxes on an X display: the box is a window of a child
// process with no class and a UTF-8 title, which `xdotool search` never
// finds. `xwininfo -root -tree` lists it; keys sent to it with
// `xdotool key --window` dismiss it (it takes no focus of its own).
#pragma once

#include <string>
#include <vector>

#include "x11_window.h"

namespace testsupport {

// Ids of the top-level windows whose title is exactly `title`.
std::vector<unsigned long> TopLevelWindowsTitled(const std::string& title);

// Presses Return in the window (a box's default button); false if xdotool failed.
bool PressReturnIn(unsigned long windowId);

// The window's pixels (xwd); empty if it is gone.
Screenshot CaptureWindow(unsigned long windowId);

}  // namespace testsupport
