// alkash-street.exe: plays the street game or, with `showreel`, its 3D
// demo, on Windows; `check-level` runs the level checker. The Windows twin of
// the Linux launcher (dist/alkash-street.in), with its options and texts.
//
// Both programs read every file from their working directory and take no
// command line, and the program's folder may be read-only. So the player
// gets a working folder of their own, %LOCALAPPDATA%\alkash-street, with a
// copy of the shipped data (work_folder.h tells which files are copied and
// which are the player's) and the progress file Save, copied once and then
// the game's. One program at a time runs there.
//
// A double click must not open a console window, so this is a GUI program.
// Its text goes to the standard handles it was given (a pipe, a file), else
// to the console of the program that started it (a command prompt), else,
// for errors, into a message box: a double-clicked launcher has no console
// to tell.
// windows.h first: the others build on it.
#include <windows.h>
//
#include <shellapi.h>
#include <shlobj.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "launcher_options.h"
#include "work_folder.h"

namespace {

namespace fs = std::filesystem;
using launcher::Failure;
using launcher::Utf8;

std::wstring Wide(const std::string& text) {
  if (text.empty()) return {};
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

std::string Narrow(const std::wstring& text) {
  if (text.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), size,
                      nullptr, nullptr);
  return narrow;
}

// ---------------------------------------------------------------- text out
// The standard handles, the console's when there were none; the children
// are handed the same ones.
struct Streams {
  HANDLE in = nullptr;
  HANDLE out = nullptr;
  HANDLE err = nullptr;
  bool text = false;  // somewhere to write text to: given handles, or the console attached
};
Streams streams;

bool Usable(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

HANDLE OpenConsole(const wchar_t* name, DWORD access) {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE handle = CreateFileW(name, access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                              OPEN_EXISTING, 0, nullptr);
  return Usable(handle) ? handle : nullptr;
}

void SetUpStreams() {
  streams.in = GetStdHandle(STD_INPUT_HANDLE);
  streams.out = GetStdHandle(STD_OUTPUT_HANDLE);
  streams.err = GetStdHandle(STD_ERROR_HANDLE);
  if (!Usable(streams.out) || !Usable(streams.err)) {
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
      if (!Usable(streams.in)) streams.in = OpenConsole(L"CONIN$", GENERIC_READ | GENERIC_WRITE);
      if (!Usable(streams.out)) streams.out = OpenConsole(L"CONOUT$", GENERIC_READ | GENERIC_WRITE);
      if (!Usable(streams.err)) streams.err = OpenConsole(L"CONOUT$", GENERIC_READ | GENERIC_WRITE);
    }
  }
  streams.text = Usable(streams.out) && Usable(streams.err);
  // The children write to them too.
  for (HANDLE handle : {streams.in, streams.out, streams.err}) {
    if (Usable(handle)) SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  }
}

// UTF-16 to a console (which shows the Russian whatever its code page),
// UTF-8 bytes to a pipe or file.
void Write(HANDLE handle, const std::string& text) {
  if (!Usable(handle) || text.empty()) return;
  DWORD mode = 0;
  DWORD written = 0;
  if (GetConsoleMode(handle, &mode)) {
    // The console wants \r\n after a program that ended its lines with \n.
    std::string lines;
    for (char c : text) {
      if (c == '\n') lines += '\r';
      lines += c;
    }
    const std::wstring wide = Wide(lines);
    WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
  } else {
    WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  }
}

void Out(const std::string& text) {
  if (streams.text) {
    Write(streams.out, text);
  } else {
    MessageBoxW(nullptr, Wide(text).c_str(), Wide(launcher::kName).c_str(),
                MB_OK | MB_ICONINFORMATION);
  }
}

// A line on standard error; without a console only errors are shown, in a
// box (notices such as the kept files would be a box at every start).
enum class Kind { Notice, Error };
void Say(const std::string& message, Kind kind) {
  if (streams.text) {
    Write(streams.err, std::string(launcher::kName) + ": " + message + "\n");
  } else if (kind == Kind::Error) {
    MessageBoxW(nullptr, Wide(message).c_str(), Wide(launcher::kName).c_str(),
                MB_OK | MB_ICONERROR);
  }
}

// ---------------------------------------------------------------- where things are
std::string SystemMessage(DWORD code) {
  wchar_t* text = nullptr;
  FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message = text ? text : L"";
  LocalFree(text);
  while (!message.empty() &&
         (message.back() == L'\n' || message.back() == L'\r' || message.back() == L'.')) {
    message.pop_back();
  }
  return message.empty() ? "error " + std::to_string(code) : Narrow(message);
}

fs::path ProgramFolder() {
  std::wstring path(MAX_PATH, L'\0');
  while (true) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0)
      throw Failure("cannot find the launcher's own folder: " + SystemMessage(GetLastError()));
    if (length < path.size()) {
      path.resize(length);
      return fs::path(path).parent_path();
    }
    path.resize(path.size() * 2);
  }
}

std::optional<std::wstring> Environment(const wchar_t* name) {
  const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
  if (size == 0) return std::nullopt;
  std::wstring value(size, L'\0');
  const DWORD length = GetEnvironmentVariableW(name, value.data(), size);
  if (length == 0 || length >= size) return std::nullopt;
  value.resize(length);
  return value;
}

// LOCALAPPDATA when it names a folder absolutely, as a player or a test may
// set it; else the system's own local application data folder.
fs::path LocalAppData() {
  if (const auto value = Environment(L"LOCALAPPDATA");
      value && launcher::IsWindowsAbsolute(Narrow(*value))) {
    return fs::path(*value);
  }
  wchar_t* folder = nullptr;
  const HRESULT result =
      SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, &folder);
  std::optional<fs::path> path;
  if (SUCCEEDED(result) && folder) path = fs::path(folder);
  CoTaskMemFree(folder);
  if (!path)
    throw Failure(
        "no place for the progress file: LOCALAPPDATA is not set and Windows names no local "
        "application data folder");
  return *path;
}

std::string Now() {
  SYSTEMTIME time;
  GetLocalTime(&time);
  char text[32];
  snprintf(text, sizeof text, "%04u%02u%02u-%02u%02u%02u", time.wYear, time.wMonth, time.wDay,
           time.wHour, time.wMinute, time.wSecond);
  return text;
}

// ---------------------------------------------------------------- running
// A handle to the lock file, held open with no sharing while the launcher
// prepares the folder and waits for its program: a second launcher cannot
// open it meanwhile. The program does not inherit it: Wine keeps an ended
// process's handles open a while longer, which would refuse a launch made
// at once after the game ended.
HANDLE LockWorkFolder(const fs::path& work) {
  const fs::path file = work / ".lock";
  HANDLE lock = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_HIDDEN, nullptr);
  if (lock != INVALID_HANDLE_VALUE) return lock;
  const DWORD code = GetLastError();
  if (code == ERROR_SHARING_VIOLATION) {
    throw Failure("the game or its showreel is already running in " + Utf8(work) +
                  ": one at a time there");
  }
  throw Failure("cannot open the working folder " + Utf8(work) + ": " + SystemMessage(code));
}

// The console's Ctrl+C reaches the child as well; the launcher outlives it
// to pass on its status (and to remove a scratch folder).
BOOL WINAPI IgnoreBreak(DWORD) { return TRUE; }

// Runs `program` with `arguments` (quoted for it, no shell in between) in
// `folder` (the launcher's own when empty) and returns its exit status.
DWORD RunChild(const fs::path& program, const std::vector<std::string>& arguments,
               const fs::path& folder) {
  std::vector<std::string> line{Utf8(program)};
  line.insert(line.end(), arguments.begin(), arguments.end());
  std::wstring command = Wide(launcher::CommandLine(line));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  if (streams.text) {
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = Usable(streams.in) ? streams.in : nullptr;
    startup.hStdOutput = streams.out;
    startup.hStdError = streams.err;
  }
  // A console program started without a console (a double click, or a
  // launcher given only pipes) would open a console window of its own.
  const DWORD flags = GetConsoleWindow() ? 0 : CREATE_NO_WINDOW;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE, flags, nullptr,
                      folder.empty() ? nullptr : folder.c_str(), &startup, &process)) {
    throw Failure("cannot start " + Utf8(program) + ": " + SystemMessage(GetLastError()));
  }
  CloseHandle(process.hThread);
  SetConsoleCtrlHandler(IgnoreBreak, TRUE);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 1;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hProcess);
  return status;
}

// The folder was the game's working directory: Windows refuses to remove it
// while a handle to it is open, and Wine closes an ended process's handles
// only a moment later. So a few tries; then it stays, and the player is told.
void RemoveScratch(const fs::path& scratch) {
  std::error_code error;
  for (int attempt = 0; attempt < 50; ++attempt) {
    fs::remove_all(scratch, error);
    if (!error && !fs::exists(scratch, error)) return;
    Sleep(100);
  }
  Say("cannot remove the scratch folder " + Utf8(scratch), Kind::Notice);
}

std::vector<std::string> Arguments() {
  int count = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int i = 1; argv && i < count; ++i) arguments.push_back(Narrow(argv[i]));
  LocalFree(argv);
  return arguments;
}

int Run() {
  SetUpStreams();
  const launcher::Parsed parsed = launcher::ParseCommandLine(Arguments());
  switch (parsed.action) {
    case launcher::Parsed::Action::Help:
      Out(launcher::UsageText());
      return 0;
    case launcher::Parsed::Action::Version:
      Out(launcher::VersionText(ALKASH_STREET_VERSION));
      return 0;
    case launcher::Parsed::Action::UsageError:
      if (streams.text) {
        Write(streams.err, launcher::UsageErrorText(parsed.error));
      } else {
        Say(launcher::UsageErrorText(parsed.error), Kind::Error);
      }
      return 2;
    case launcher::Parsed::Action::Run:
      break;
  }
  const launcher::Settings& settings = parsed.settings;
  try {
    const fs::path here = ProgramFolder();
    const fs::path data = here / "data";
    std::error_code error;
    if (!fs::is_directory(data, error))
      throw Failure("the game's data is missing (" + Utf8(data) + ")");
    const wchar_t* name = settings.program == launcher::Program::Showreel     ? L"showreel.exe"
                          : settings.program == launcher::Program::CheckLevel ? L"check-level.exe"
                                                                              : L"main.exe";
    const fs::path program = here / name;
    if (!fs::is_regular_file(program, error)) throw Failure(Utf8(program) + " is missing");

    // Level files are named relative to where the user is: no change of
    // folder.
    if (settings.program == launcher::Program::CheckLevel) {
      std::vector<std::string> arguments{"--data", Utf8(data)};
      arguments.insert(arguments.end(), settings.checker_args.begin(), settings.checker_args.end());
      return static_cast<int>(RunChild(program, arguments, {}));
    }

    // The game's window size, read by the game alone.
    if (!settings.scale.empty())
      SetEnvironmentVariableW(L"ALKASH_STREET_SCALE", Wide(settings.scale).c_str());

    if (settings.level) {
      // A scratch folder of its own, gone when the game ends; the player's
      // folder is not even looked at.
      const fs::path level_file = launcher::FindLevelFile(*settings.level, data);
      const fs::path scratch = launcher::MakeScratch(data, level_file, fs::temp_directory_path());
      DWORD status = 1;
      try {
        status = RunChild(program, {}, scratch);
      } catch (...) {
        RemoveScratch(scratch);
        throw;
      }
      RemoveScratch(scratch);
      return static_cast<int>(status);
    }

    const fs::path work = LocalAppData() / launcher::kName;
    fs::create_directories(work, error);
    if (error || !fs::is_directory(work, error))
      throw Failure("cannot make the working folder " + Utf8(work));
    if (fs::equivalent(work, data, error)) {
      throw Failure(Utf8(work) + " is the game's own data folder: it cannot be the working folder");
    }
    // Held over the preparing too, so two launches never copy at once.
    const HANDLE lock = LockWorkFolder(work);
    const std::string kept = launcher::KeptMessage(launcher::CopyData(data, work), work, data);
    if (!kept.empty()) Say(kept, Kind::Notice);
    if (settings.reset_progress) {
      const std::string backup = launcher::ResetSave(work, Now());
      if (!backup.empty()) {
        Say("the game starts over; your old progress is kept in " +
                Utf8(work / launcher::PathFromUtf8(backup)),
            Kind::Notice);
      }
    }
    launcher::SeedSave(data, work);
    const DWORD status = RunChild(program, {}, work);
    CloseHandle(lock);
    if (settings.program == launcher::Program::Showreel && status == 1) {
      // The demo itself stays silent about it.
      Say("showreel ended with 1: it needs a display and a sound output (SDL_AUDIODRIVER=dummy "
          "runs it without "
          "sound)",
          Kind::Error);
    }
    return static_cast<int>(status);
  } catch (const Failure& failure) {
    Say(failure.what(), Kind::Error);
  } catch (const std::exception& exception) {
    Say(exception.what(), Kind::Error);
  }
  return 1;
}

}  // namespace

// A GUI program: a double click opens no console window (see above).
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return Run(); }
