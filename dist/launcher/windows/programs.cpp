// Programs started with CreateProcessW, no shell in between: the command
// line quoted as the C runtime reads it back, the launcher's standard
// handles handed on, and the launcher waiting for the end, always (it holds
// the working folder's lock, and a scratch folder goes after the game).
// windows.h first: the others build on it.
#include <windows.h>
//
#include "platform/windows/WideText.h"
#include "system.h"
#include "windows/command_quoting.h"
#include "windows/console.h"
#include "work_folder.h"

namespace launcher {

namespace fs = std::filesystem;

namespace {

// The console's Ctrl+C reaches the child as well; the launcher outlives it
// to pass on its status (and to remove a scratch folder).
BOOL WINAPI IgnoreBreak(DWORD) { return TRUE; }

// A pipe whose writing end the child inherits.
struct Pipe {
  HANDLE read = nullptr;
  HANDLE write = nullptr;
};

Pipe OpenPipe() {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  Pipe pipe;
  if (!CreatePipe(&pipe.read, &pipe.write, &inheritable, 0))
    throw Failure("cannot make a pipe: " + SystemMessage(GetLastError()));
  SetHandleInformation(pipe.read, HANDLE_FLAG_INHERIT, 0);
  return pipe;
}

// Reads the child's kept output to its end, passing its standard error on
// when asked and there is somewhere to pass it.
std::string Drain(HANDLE from, bool pass_on) {
  std::string kept;
  char buffer[4096];
  DWORD count = 0;
  while (ReadFile(from, buffer, sizeof buffer, &count, nullptr) && count > 0) {
    kept.append(buffer, count);
    if (pass_on) Write(StandardStreams().err, std::string(buffer, count));
  }
  return kept;
}

PROCESS_INFORMATION Start(const Child& child, HANDLE output) {
  const Streams& streams = StandardStreams();
  std::vector<std::string> line{Utf8(child.program)};
  line.insert(line.end(), child.arguments.begin(), child.arguments.end());
  std::wstring command = platform::Utf8ToWide(CommandLine(line));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  if (streams.text || output) {
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = Usable(streams.in) ? streams.in : nullptr;
    startup.hStdOutput = child.how == Child::How::KeepAllOutput ? output : streams.out;
    startup.hStdError = output ? output : streams.err;
  }
  // A console program started without a console (a double click, or a
  // launcher given only pipes) would open a console window of its own.
  const DWORD flags = GetConsoleWindow() ? 0 : CREATE_NO_WINDOW;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(child.program.c_str(), command.data(), nullptr, nullptr, TRUE, flags, nullptr,
                      child.folder.empty() ? nullptr : child.folder.c_str(), &startup, &process)) {
    throw Failure("cannot start " + Utf8(child.program) + ": " + SystemMessage(GetLastError()));
  }
  CloseHandle(process.hThread);
  return process;
}

}  // namespace

Ended RunProgram(const Child& child) {
  const bool keep = child.how == Child::How::KeepErrors || child.how == Child::How::KeepAllOutput;
  Pipe pipe;
  if (keep) pipe = OpenPipe();
  PROCESS_INFORMATION process{};
  try {
    process = Start(child, pipe.write);
  } catch (...) {
    if (keep) CloseHandle(pipe.read), CloseHandle(pipe.write);
    throw;
  }
  SetConsoleCtrlHandler(IgnoreBreak, TRUE);
  Ended ended;
  if (keep) {
    // Only the child holds the writing end now: its end ends the reading.
    CloseHandle(pipe.write);
    ended.kept = Drain(pipe.read, child.how == Child::How::KeepErrors && HasConsole());
    CloseHandle(pipe.read);
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 1;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hProcess);
  ended.status = static_cast<int>(status);
  return ended;
}

}  // namespace launcher
