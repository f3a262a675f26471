// The page's side of the demo's loop. The thread must be given back to the
// page for anything to happen there: the canvas is presented, input events
// arrive and the sound is mixed only then. The program is built with
// Asyncify, so a wait here suspends the C++ stack and resumes it later.
#include "platform/window_system.h"

#include <emscripten.h>

namespace {

// clang-format off
EM_ASYNC_JS(void, nextAnimationFrame, (), {
  await new Promise(function(resolve) { requestAnimationFrame(function() { resolve(); }); });
});
// clang-format on

}  // namespace

// The engine's SDL device on emscripten's SDL needs nothing set up first.
void prepareWindowSystem() {}

// One frame per animation frame of the page: the browser's own vertical
// sync.
void paceFrame() { nextAnimationFrame(); }

void waitMilliseconds(int milliseconds) { emscripten_sleep(unsigned(milliseconds)); }
