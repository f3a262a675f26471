// The launcher on Windows: the data copied (links need a privilege there),
// the lock a file held open without sharing, the text on the standard
// handles or in a message box (console.h).
#include "system.h"

// windows.h first: the others build on it.
#include <windows.h>
//
#include <shlobj.h>

#include <cstdio>
#include <fstream>
#include <optional>

#include "command_line.h"
#include "platform/windows/WideText.h"
#include "shipped_data.h"
#include "windows/command_quoting.h"
#include "windows/console.h"
#include "work_folder.h"

namespace launcher {

namespace fs = std::filesystem;
using platform::Utf8ToWide;
using platform::WideToUtf8;

// ---------------------------------------------------------------- text out
namespace {

Streams streams;

HANDLE OpenConsole(const wchar_t* name, DWORD access) {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE handle = CreateFileW(name, access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                              OPEN_EXISTING, 0, nullptr);
  return Usable(handle) ? handle : nullptr;
}

// A box says it without the program's name (the box's caption is that),
// and without the last line break.
std::wstring BoxText(const std::string& text) {
  const std::string prefix = std::string(kName) + ": ";
  std::string lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (line.rfind(prefix, 0) == 0) line.erase(0, prefix.size());
    if (!lines.empty()) lines += "\r\n";
    lines += line;
    start = end + 1;
  }
  return Utf8ToWide(lines);
}

}  // namespace

const Streams& StandardStreams() { return streams; }

bool Usable(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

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
    const std::wstring wide = Utf8ToWide(lines);
    WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
  } else {
    WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  }
}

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
  return message.empty() ? "error " + std::to_string(code) : WideToUtf8(message);
}

// Without a console only what the player must see comes in a box: the kept
// files would be a box at every start.
void Tell(const std::string& text, Kind kind) {
  if (streams.text) {
    Write(kind == Kind::Output ? streams.out : streams.err, text);
    return;
  }
  const UINT icon = kind == Kind::Error     ? MB_ICONERROR
                    : kind == Kind::Warning ? MB_ICONWARNING
                                            : MB_ICONINFORMATION;
  if (kind != Kind::Notice)
    MessageBoxW(nullptr, BoxText(text).c_str(), Utf8ToWide(kName).c_str(), MB_OK | icon);
}

bool HasConsole() { return streams.text; }

// ---------------------------------------------------------------- the install
fs::path LauncherFolder() {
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

std::string ProgramFile(const std::string& name) { return name + ".exe"; }

// ---------------------------------------------------------------- the player's folders
std::string WorkFolderHelp() {
  return "The game runs in %LOCALAPPDATA%\\alkash-street, which holds a copy of the\n"
         "game's data and your progress file Save. Files you put there yourself (a\n"
         "level, a picture folder) are never replaced, and one game runs there at a\n"
         "time.\n";
}

namespace {

std::optional<std::wstring> Environment(const wchar_t* name) {
  const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
  if (size == 0) return std::nullopt;
  std::wstring value(size, L'\0');
  const DWORD length = GetEnvironmentVariableW(name, value.data(), size);
  if (length == 0 || length >= size) return std::nullopt;
  value.resize(length);
  return value;
}

}  // namespace

// LOCALAPPDATA when it names a folder absolutely, as a player or a test may
// set it; else the system's own local application data folder.
fs::path PlayerDataHome() {
  if (const auto value = Environment(L"LOCALAPPDATA");
      value && IsWindowsAbsolute(WideToUtf8(*value))) {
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

fs::path TemporaryFolder() { return fs::temp_directory_path(); }

// A folder's read-only attribute does not keep files out on Windows: only
// making one tells.
bool FolderWritable(const fs::path& folder) {
  const fs::path probe = folder / ".write-test";
  HANDLE file = CreateFileW(probe.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_EXISTS;
  CloseHandle(file);
  return true;
}

void PlaceShippedEntry(const fs::path& source, const fs::path& destination) {
  fs::copy(source, destination, fs::copy_options::recursive);
}

std::vector<std::string> PrepareShippedData(const fs::path& data, const fs::path& work) {
  return CopyData(data, work);
}

namespace {

class LockFile : public FolderLock {
 public:
  explicit LockFile(HANDLE handle) : handle_(handle) {}
  ~LockFile() override { CloseHandle(handle_); }

 private:
  HANDLE handle_;
};

}  // namespace

// A handle to the lock file, held open with no sharing while the launcher
// prepares the folder and waits for its program: a second launcher cannot
// open it meanwhile. The program does not inherit it: Wine keeps an ended
// process's handles open a while longer, which would refuse a launch made
// at once after the game ended.
std::unique_ptr<FolderLock> LockFolder(const fs::path& work) {
  const fs::path file = work / ".lock";
  HANDLE lock = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_HIDDEN, nullptr);
  if (lock != INVALID_HANDLE_VALUE) return std::make_unique<LockFile>(lock);
  const DWORD code = GetLastError();
  if (code == ERROR_SHARING_VIOLATION) {
    throw Failure("the game or its showreel is already running in " + Utf8(work) +
                  ": one at a time there");
  }
  throw Failure("cannot open the working folder " + Utf8(work) + ": " + SystemMessage(code));
}

std::string LocalDateTime() {
  SYSTEMTIME time;
  GetLocalTime(&time);
  char text[32];
  std::snprintf(text, sizeof text, "%04u%02u%02u-%02u%02u%02u", time.wYear, time.wMonth, time.wDay,
                time.wHour, time.wMinute, time.wSecond);
  return text;
}

// ---------------------------------------------------------------- environment
void SetEnvironment(const std::string& name, const std::string& value) {
  SetEnvironmentVariableW(Utf8ToWide(name).c_str(), Utf8ToWide(value).c_str());
}

// The programs need nothing of the launcher's here.
void PrepareEnvironment(bool) {}

}  // namespace launcher
