// windows.h first: the others build on it.
#include <windows.h>
//
#include <shellapi.h>

#include <string>
#include <vector>

#include "launcher.h"
#include "platform/windows/WideText.h"
#include "system.h"
#include "windows/console.h"

namespace launcher {

// The programs beside the launcher, the data in data\ beside them: the
// unpacked zip's flat folder.
std::filesystem::path ProgramsFolder(const std::filesystem::path& here) { return here; }
std::filesystem::path DataFolder(const std::filesystem::path& here) { return here / "data"; }

}  // namespace launcher

namespace {

std::vector<std::string> Arguments() {
  int count = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int i = 1; argv && i < count; ++i) arguments.push_back(platform::WideToUtf8(argv[i]));
  LocalFree(argv);
  return arguments;
}

}  // namespace

// A window program: a double click opens no console window (console.h).
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  launcher::SetUpStreams();
  return launcher::Run(Arguments());
}
