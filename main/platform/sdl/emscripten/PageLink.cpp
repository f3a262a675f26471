#include "platform/sdl/emscripten/PageLink.h"

#include <emscripten.h>

namespace {

// The page's side is Module.alkash (dist/web/page.js); without a page (a
// bare run of the program) frames come from the browser's timer. The
// bodies are JavaScript, which clang-format would lay out as C++.
// clang-format off
EM_ASYNC_JS(void, alkash_pause, (int ms), {
  const page = Module.alkash;
  if (page && page.pause) {
    await page.pause(ms);
  } else {
    await new Promise(resolve => setTimeout(resolve, Math.max(ms, 0)));
  }
});

EM_JS(int, alkash_end_requested, (), {
  const page = Module.alkash;
  if (!page || !page.endRequested) return 0;
  page.endRequested = false;
  return 1;
});

EM_JS(void, alkash_program_ended, (), {
  const page = Module.alkash;
  if (page && page.programEnded) page.programEnded();
});
// clang-format on

}  // namespace

namespace platform {

void PausePage(int ms) { alkash_pause(ms); }

bool EndRequested() { return alkash_end_requested() != 0; }

void TellPageProgramEnded() { alkash_program_ended(); }

}  // namespace platform
