// Replacing a file as a whole on Windows: a temporary file in the same
// folder, which then takes the file's place in one step (ReplaceFileW keeps
// the old file's attributes and security; MoveFileExW for a new file).
#include "platform/FileReplace.h"

#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <random>
#include <vector>

#include "platform/Errors.h"
#include "platform/FileSystem.h"
#include "platform/windows/WideText.h"

namespace platform {

namespace {

[[noreturn]] void ThrowWriteError(DWORD error) {
  throw EInOutError(static_cast<int>(error), SysErrorMessage(static_cast<int>(error)));
}

// The temporary file of a write is named after the file it replaces, with a
// suffix no file of the game ends in: ".Save.partial-" and six letters or
// digits, as on POSIX systems.
constexpr wchar_t kPartialInfix[] = L".partial-";
constexpr size_t kPartialRandomLength = 6;

std::wstring PartialPrefix(const std::wstring& base) { return L"." + base + kPartialInfix; }

bool IsPartialOf(const std::wstring& entry, const std::wstring& base) {
  const std::wstring prefix = PartialPrefix(base);
  if (entry.size() != prefix.size() + kPartialRandomLength ||
      _wcsnicmp(entry.c_str(), prefix.c_str(), prefix.size()))
    return false;
  return std::all_of(entry.begin() + static_cast<std::ptrdiff_t>(prefix.size()), entry.end(),
                     [](wchar_t c) { return c < 128 && std::iswalnum(c); });
}

size_t LastSeparator(const std::wstring& path) { return path.find_last_of(L"\\/"); }

std::wstring FolderOf(const std::wstring& path) {
  const size_t slash = LastSeparator(path);
  if (slash == std::wstring::npos) return L".";
  return path.substr(0, slash + 1);  // "C:\" stays a root
}

std::wstring BaseOf(const std::wstring& path) {
  const size_t slash = LastSeparator(path);
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

std::wstring Join(const std::wstring& folder, const std::wstring& name) {
  if (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) return folder + name;
  return folder + L"\\" + name;
}

// Temporary files of earlier writes that never took the file's place (the
// program was killed in between) are removed; only plain files of exactly
// that form.
void RemoveStalePartials(const std::wstring& folder, const std::wstring& base) {
  WIN32_FIND_DATAW entry;
  HANDLE find = FindFirstFileW(Join(folder, PartialPrefix(base) + L"*").c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    if (entry.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
      continue;
    if (IsPartialOf(entry.cFileName, base)) DeleteFileW(Join(folder, entry.cFileName).c_str());
  } while (FindNextFileW(find, &entry));
  FindClose(find);
}

// The absolute form of a path: Wine's ReplaceFileW takes no relative one.
std::wstring FullPath(const std::wstring& path) {
  std::vector<wchar_t> full(MAX_PATH);
  for (;;) {
    const DWORD n =
        GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (n == 0) return path;
    if (n < full.size()) return std::wstring(full.data(), n);
    full.resize(n + 1);
  }
}

// The name an existing file is stored under (the game's "Save" may be
// "sAVE" on the disk): the replacement takes that name, not a new one.
std::wstring StoredName(const std::wstring& path) {
  WIN32_FIND_DATAW entry;
  HANDLE find = FindFirstFileW(path.c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return path;
  FindClose(find);
  const size_t slash = path.find_last_of(L"\\/");
  return (slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1)) +
         entry.cFileName;
}

// Where a write to `path` lands: a symbolic link is followed to its target,
// so the link stays a link. A link whose target is missing is replaced
// itself (Windows has no way to name a missing target but to parse the link).
std::wstring FollowLinks(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
    return path;
  HANDLE handle =
      CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return path;
  std::vector<wchar_t> target(MAX_PATH);
  DWORD n = GetFinalPathNameByHandleW(handle, target.data(), static_cast<DWORD>(target.size()),
                                      FILE_NAME_NORMALIZED);
  if (n >= target.size()) {
    target.resize(n + 1);
    n = GetFinalPathNameByHandleW(handle, target.data(), static_cast<DWORD>(target.size()),
                                  FILE_NAME_NORMALIZED);
  }
  CloseHandle(handle);
  return n > 0 && n < target.size() ? std::wstring(target.data(), n) : path;
}

void WriteAll(HANDLE file, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
    DWORD written = 0;
    if (!WriteFile(file, bytes.data() + done, chunk, &written, nullptr))
      ThrowWriteError(GetLastError());
    if (written == 0) ThrowWriteError(ERROR_WRITE_FAULT);
    done += written;
  }
}

// No temporary file can be made beside the file (its folder is not
// writable, say): the file itself is emptied and written, as a plain
// "create or empty, then write" would.
void RewriteInPlace(const std::wstring& path, const std::string& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) ThrowWriteError(GetLastError());
  try {
    if (!SetEndOfFile(file)) ThrowWriteError(GetLastError());
    WriteAll(file, bytes);
    if (!FlushFileBuffers(file)) ThrowWriteError(GetLastError());
  } catch (...) {
    CloseHandle(file);
    throw;
  }
  CloseHandle(file);
}

// A new file beside the file, named after it; INVALID_HANDLE_VALUE when the
// folder takes none.
HANDLE CreatePartial(const std::wstring& folder, const std::wstring& base, std::wstring& name) {
  static constexpr wchar_t kLetters[] =
      L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device seed;
  std::minstd_rand random(seed());
  std::uniform_int_distribution<size_t> pick(0, std::size(kLetters) - 2);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::wstring suffix;
    for (size_t i = 0; i < kPartialRandomLength; ++i) suffix += kLetters[pick(random)];
    name = Join(folder, PartialPrefix(base) + suffix);
    HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return file;
  }
  return INVALID_HANDLE_VALUE;
}

}  // namespace

void ReplaceFileContent(const std::string& gamePath, const std::string& bytes) {
  const std::wstring path = StoredName(FollowLinks(FullPath(Utf8ToWide(ResolvePath(gamePath)))));
  const DWORD attributes = GetFileAttributesW(path.c_str());
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (exists) {
    // A folder, or a file the player has made read-only, is refused as
    // Windows refuses to open them for writing.
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))
      ThrowWriteError(ERROR_ACCESS_DENIED);
  } else {
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND) ThrowWriteError(error);
  }
  const std::wstring folder = FolderOf(path), base = BaseOf(path);
  RemoveStalePartials(folder, base);
  std::wstring temp;
  HANDLE file = CreatePartial(folder, base, temp);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // A missing folder fails as it would for the file itself.
    if (error == ERROR_PATH_NOT_FOUND || error == ERROR_FILE_NOT_FOUND)
      ThrowWriteError(ERROR_PATH_NOT_FOUND);
    return RewriteInPlace(path, bytes);
  }
  try {
    WriteAll(file, bytes);
    if (!FlushFileBuffers(file)) ThrowWriteError(GetLastError());
  } catch (...) {
    CloseHandle(file);
    DeleteFileW(temp.c_str());
    throw;
  }
  CloseHandle(file);
  const BOOL replaced = exists ? ReplaceFileW(path.c_str(), temp.c_str(), nullptr,
                                              REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)
                               : MoveFileExW(temp.c_str(), path.c_str(),
                                             MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  if (!replaced) {
    const DWORD error = GetLastError();
    DeleteFileW(temp.c_str());
    ThrowWriteError(error);
  }
  // The file keeps its attributes (hidden, say), which not every
  // ReplaceFileW carries over.
  if (exists && GetFileAttributesW(path.c_str()) != attributes)
    SetFileAttributesW(path.c_str(), attributes);
}

}  // namespace platform
