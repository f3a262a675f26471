// A stream's file on Windows: a handle, reads and writes at an offset.
#include "platform/FileAccess.h"

#include <windows.h>

#include <algorithm>

#include "platform/Errors.h"
#include "platform/FileSystem.h"
#include "platform/windows/WideText.h"

namespace platform {

namespace {

// 100-nanosecond ticks from 1601 to 1970.
constexpr int64_t kUnixEpochTicks = 116444736000000000LL;

int64_t Nanoseconds(int64_t ticks) { return (ticks - kUnixEpochTicks) * 100; }

int64_t Ticks(const FILETIME& time) {
  return static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) |
                              time.dwLowDateTime);
}

HANDLE Handle(TFileHandle file) { return reinterpret_cast<HANDLE>(file); }

// What a positioned read or write asks for at once.
constexpr int64_t kLargestTransfer = 1 << 30;

OVERLAPPED At(int64_t offset) {
  OVERLAPPED where{};
  where.Offset = static_cast<DWORD>(static_cast<uint64_t>(offset) & 0xFFFFFFFFu);
  where.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
  return where;
}

}  // namespace

TFileHandle OpenStreamFile(const std::string& gamePath, uint16_t mode, std::string& path,
                           TFileIdentity& identity) {
  path = ResolvePath(gamePath);
  const bool create = (mode & fmCreate) == fmCreate;
  DWORD access = GENERIC_READ;
  if (create || (mode & 3) == fmOpenReadWrite)
    access = GENERIC_READ | GENERIC_WRITE;
  else if ((mode & 3) == fmOpenWrite)
    access = GENERIC_WRITE;
  // The sharing flags are advisory here as on POSIX: another program may
  // read, write, replace or delete the file while it is open.
  const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  HANDLE handle =
      CreateFileW(Utf8ToWide(path).c_str(), access, share, nullptr,
                  create ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const std::string reason = SysErrorMessage(static_cast<int>(GetLastError()));
    if (create) throw EFCreateError(ExpandFileName(gamePath), reason);
    throw EFOpenError(ExpandFileName(gamePath), reason);
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle, &info)) info = {};
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    CloseHandle(handle);
    throw EFOpenError(ExpandFileName(gamePath), SysErrorMessage(ERROR_ACCESS_DENIED));
  }
  FILE_BASIC_INFO basic{};
  const int64_t changed = GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic)
                              ? basic.ChangeTime.QuadPart
                              : Ticks(info.ftLastWriteTime);
  identity = {
      info.dwVolumeSerialNumber,
      (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow,
      static_cast<int64_t>((static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow),
      Nanoseconds(Ticks(info.ftLastWriteTime)), Nanoseconds(changed)};
  return reinterpret_cast<TFileHandle>(handle);
}

void CloseStreamFile(TFileHandle file) noexcept {
  if (file != kNoFileHandle) CloseHandle(Handle(file));
}

int64_t ReadStreamFileAt(TFileHandle file, void* buffer, int64_t count, int64_t offset) {
  OVERLAPPED where = At(offset);
  DWORD done = 0;
  if (!ReadFile(Handle(file), buffer, static_cast<DWORD>(std::min(count, kLargestTransfer)), &done,
                &where)) {
    const DWORD error = GetLastError();
    if (error == ERROR_HANDLE_EOF) return 0;
    // A failing disk must not look like more bytes to come: a reader looping
    // until the end would wait for ever.
    throw Exception("Stream read error. " + SysErrorMessage(static_cast<int>(error)));
  }
  return done;
}

int64_t WriteStreamFileAt(TFileHandle file, const void* buffer, int64_t count, int64_t offset) {
  OVERLAPPED where = At(offset);
  DWORD done = 0;
  if (!WriteFile(Handle(file), buffer, static_cast<DWORD>(std::min(count, kLargestTransfer)), &done,
                 &where))
    return 0;
  return done;
}

}  // namespace platform
