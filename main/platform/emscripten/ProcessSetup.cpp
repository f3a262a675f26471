// The process set-up in a browser page: emscripten's heap and file system
// need nothing prepared; the page (dist/web) makes the game's folder and its
// progress storage before main runs.
#include "platform/ProcessSetup.h"

namespace platform {

// The page's memory only grows; there is no heap to tune.
void TuneHeap() {}

// A page has no file size limit and no signals.
void IgnoreFileSizeLimitSignal() {}

std::vector<std::string> ProgramArguments(int argc, char** argv) { return {argv, argv + argc}; }

// The program is the page's script; it has no file of its own.
std::string ProgramFile() { return ""; }

void KeepStandardOutputBytes() {}

}  // namespace platform
