// Frame pacing on Linux and Windows: the thread sleeps.
#include <chrono>
#include <thread>

#include "platform/window_system.h"

namespace {

// Frames come no faster than this, for drivers that ignore the vertical
// sync request (Mesa's software renderer draws 1000+ frames a second).
constexpr auto kShortestFrame = std::chrono::milliseconds(8);

}  // namespace

void paceFrame() {
  static auto lastFrame = std::chrono::steady_clock::now();
  std::this_thread::sleep_until(lastFrame + kShortestFrame);
  lastFrame = std::chrono::steady_clock::now();
}

void waitMilliseconds(int milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
