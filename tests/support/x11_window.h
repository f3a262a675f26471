// A real program's window on the X display named by DISPLAY, through the
// command-line tools xdotool and xwd and a connection of our own: find the
// window, ask it to close, read its pixels back. Keys and the mouse go
// through XTestInput (xtest_input.h).
//
//   Pixel, Rect      a colour and a pixel rectangle (right and bottom are
//                    exclusive).
//   Screenshot       a window's pixels, (0, 0) at its top-left corner, with
//                    counting helpers and a PPM dump for failure reports.
//   WaitForPicture   captures until a picture shows what the test waits for.
//   X11Window        a window found by its title.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "wait.h"

namespace testsupport {

struct Pixel {
  uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Pixel&, const Pixel&) = default;
};

// Every channel within `tolerance` of the other's.
bool Near(Pixel a, Pixel b, int tolerance);
std::string ToString(Pixel p);
// For GoogleTest's messages.
inline void PrintTo(const Pixel& p, std::ostream* out) { *out << ToString(p); }

struct Rect {
  int left, top, right, bottom;
};

class Screenshot {
 public:
  Screenshot() = default;
  Screenshot(int width, int height, std::vector<Pixel> pixels);

  bool Empty() const { return pixels_.empty(); }
  int Width() const { return width_; }
  int Height() const { return height_; }
  Pixel At(int x, int y) const { return pixels_.at(static_cast<size_t>(y) * width_ + x); }

  // How many pixels of `area` (clipped to the picture) satisfy `test`.
  template <typename Test>
  int Count(Rect area, Test test) const {
    int n = 0;
    for (int y = std::max(0, area.top); y < std::min(height_, area.bottom); ++y) {
      for (int x = std::max(0, area.left); x < std::min(width_, area.right); ++x) {
        if (test(At(x, y))) ++n;
      }
    }
    return n;
  }

  // Writes a binary PPM; false if the file cannot be written.
  bool SavePpm(const std::string& path) const;

 private:
  int width_ = 0, height_ = 0;
  std::vector<Pixel> pixels_;
};

// Decodes the output of `xwd` (24- or 32-bit true colour); empty on anything else.
Screenshot DecodeXwd(const std::string& bytes);

// Writes `picture` where it outlives the test, as a PPM file named after
// `program` and `what`, and returns the path.
std::string KeepPicture(const Screenshot& picture, const std::string& program,
                        const std::string& what);

// Calls `capture` every `interval` until `test` holds for the picture it
// returns (`seen` gets that picture); on timeout the last picture is kept
// (KeepPicture) and named in the failure message.
template <typename Capture, typename Test>
testing::AssertionResult WaitForPicture(Capture capture, const std::string& program,
                                        const std::string& what, Test test,
                                        std::chrono::milliseconds timeout,
                                        std::chrono::milliseconds interval,
                                        Screenshot* seen = nullptr) {
  Screenshot last;
  if (WaitUntil(
          [&] {
            last = capture();
            return !last.Empty() && test(last);
          },
          timeout, interval)) {
    if (seen) *seen = last;
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure()
         << "never saw " << what << "; last picture: " << KeepPicture(last, program, what);
}

class X11Window {
 public:
  // The first mapped window whose title matches `titlePattern` (a regular
  // expression, as for xdotool search --name), waiting up to `timeout`.
  static std::optional<X11Window> WaitFor(const std::string& titlePattern,
                                          std::chrono::milliseconds timeout);

  unsigned long Id() const { return id_; }
  // Position on the screen and size, from xdotool getwindowgeometry.
  Rect Geometry() const;
  // Asks the window to close the way a window manager's close button does:
  // a WM_DELETE_WINDOW message of the WM_PROTOCOLS kind. False if it could
  // not be sent.
  bool RequestClose() const;
  // Where the mouse pointer is, in the window's own pixels.
  std::optional<std::pair<int, int>> Pointer() const;
  // The window's pixels; empty if the window is gone.
  Screenshot Capture() const;

 private:
  explicit X11Window(unsigned long id) : id_(id) {}
  unsigned long id_;
};

}  // namespace testsupport
