// Waiting on a condition with a bound, instead of sleeping and hoping.
#pragma once

#include <chrono>
#include <thread>

namespace testsupport {

// Polls `condition` every `interval` until it holds or `timeout` has passed.
// Returns whether it held; the condition is always asked at least once.
template <typename Condition>
bool WaitUntil(Condition condition, std::chrono::milliseconds timeout,
               std::chrono::milliseconds interval = std::chrono::milliseconds(20)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(interval);
  }
}

}  // namespace testsupport
