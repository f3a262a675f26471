// Game paths on Windows: its file systems already ignore letter case and
// take the game's backslashes; names are wide strings at the system's door.
#include "platform/FileSystem.h"

#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/windows/WideText.h"

namespace platform {

std::string ResolvePath(const std::string& gamePath) {
  std::string path = gamePath;
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

std::string ExpandFileName(const std::string& gamePath) {
  const std::wstring path = Utf8ToWide(ResolvePath(gamePath));
  if (path.empty()) return {};
  std::vector<wchar_t> full(MAX_PATH);
  for (;;) {
    const DWORD n =
        GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (n == 0) return ResolvePath(gamePath);
    if (n < full.size()) return WideToUtf8(std::wstring(full.data(), n));
    full.resize(n + 1);
  }
}

std::string SysErrorMessage(int error) {
  wchar_t* buffer = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text = n && buffer ? std::wstring(buffer, n) : std::wstring();
  if (buffer) LocalFree(buffer);
  // The system's texts end with a line break.
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
    text.pop_back();
  if (text.empty()) return "System error " + std::to_string(error);
  return WideToUtf8(text);
}

std::FILE* OpenFile(const std::string& path, const char* mode, int& error) {
  _doserrno = 0;
  std::FILE* file = _wfopen(Utf8ToWide(path).c_str(), Utf8ToWide(mode).c_str());
  error = file ? 0 : LastFileError();
  return file;
}

bool IsMissingFileError(int error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

int LastFileError() {
  // The C library keeps the system's own code of its last failed call.
  if (_doserrno != 0) return static_cast<int>(_doserrno);
  return errno == ENOENT   ? ERROR_FILE_NOT_FOUND
         : errno == EACCES ? ERROR_ACCESS_DENIED
                           : ERROR_READ_FAULT;
}

}  // namespace platform
