// The process set-up in a browser page: emscripten's heap and file system
// need nothing prepared; the page (dist/web) makes the game's folder and its
// progress storage before main runs.
#include "platform/ProcessSetup.h"

namespace platform {

void PrepareProcess() {}

void TuneHeap() {}

// Text is drawn by the game's own fonts; no C library call depends on the
// character type.
void EnsureUtf8CharacterType() {}

std::vector<std::string> ProgramArguments(int argc, char** argv) { return {argv, argv + argc}; }

void KeepStandardOutputBytes() {}

void IgnoreFileSizeLimitSignal() {}

}  // namespace platform
