// The process set-up on Windows: the system's heap and its wide-character
// message boxes need nothing of the process.
#include "platform/ProcessSetup.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>

#include "platform/windows/WideText.h"

namespace platform {

void PrepareProcess() {
  TuneHeap();
  EnsureUtf8CharacterType();
}

// The heap of Windows keeps freed blocks for the next without being told.
void TuneHeap() {}

// The message boxes are the system's, given their text as wide characters:
// no character type of the environment is read.
void EnsureUtf8CharacterType() {}

// Windows has no signal for a file grown beyond a limit: the write fails.
void IgnoreFileSizeLimitSignal() {}

void KeepStandardOutputBytes() {
  std::fflush(stdout);
  std::fflush(stderr);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!wide) return {argv, argv + argc};
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(WideToUtf8(wide[i]));
  LocalFree(wide);
  return arguments;
}

}  // namespace platform
