// The game's message boxes on an X display: a top-level window of the game
// titled with the box's caption (the application's title, "main"), found
// through `xwininfo -root -children`. It takes the keyboard focus when it
// opens, so XTEST keys reach it; `xdotool key --window` reaches it whatever
// has the focus.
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
