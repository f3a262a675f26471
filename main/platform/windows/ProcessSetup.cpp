// The process set-up on Windows: the system's heap needs nothing of the
// process; the arguments and standard output do.
#include "platform/ProcessSetup.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>
#include <vector>

#include "platform/windows/WideText.h"

namespace platform {

// The heap of Windows keeps freed blocks for the next without being told.
void TuneHeap() {}

// Windows has no signal for a file grown beyond a limit: the write fails.
void IgnoreFileSizeLimitSignal() {}

void KeepStandardOutputBytes() {
  std::fflush(stdout);
  std::fflush(stderr);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

std::string ProgramFile() {
  std::vector<wchar_t> path(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return "";
    if (n < path.size()) return WideToUtf8(std::wstring(path.data(), n));
    path.resize(path.size() * 2);
  }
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
