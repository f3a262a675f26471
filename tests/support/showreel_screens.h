// The demo's window as its end-to-end tests see it, on Linux and under Wine:
// its client size, and which of the five screens a picture of it shows.
#pragma once

#include "x11_window.h"

namespace testsupport {

inline constexpr int kShowreelWidth = 725, kShowreelHeight = 683;

// Which of the five screens a picture shows, by colours only that screen
// has (from the shipped pictures and the screens' clear colours); -1 for
// none of them.
int ShowreelScreenShown(const Screenshot& picture);

}  // namespace testsupport
