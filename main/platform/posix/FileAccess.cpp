// A stream's file on POSIX systems: a descriptor, positioned reads and writes.
#include "platform/FileAccess.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/Errors.h"
#include "platform/FileSystem.h"

namespace platform {

namespace {

std::string WithSlashes(std::string path) {
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

}  // namespace

TFileHandle OpenStreamFile(const std::string& gamePath, uint16_t mode, std::string& path,
                           TFileIdentity& identity) {
  int fd;
  // fmCreate may come with sharing flags in its low bits: it still creates.
  if ((mode & fmCreate) == fmCreate) {
    path = ResolvePath(gamePath);
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw EFCreateError(ExpandFileName(gamePath), SysErrorMessage(errno));
  } else {
    int access = (mode & 3) == fmOpenWrite       ? O_WRONLY
                 : (mode & 3) == fmOpenReadWrite ? O_RDWR
                                                 : O_RDONLY;
    // The path as written is tried first: it is the usual case, and when it
    // exists the letter-case lookup would choose it anyway. Only when it is
    // missing do we look for it under another case.
    path = WithSlashes(gamePath);
    fd = ::open(path.c_str(), access | O_CLOEXEC);
    if (fd < 0 && (errno == ENOENT || errno == ENOTDIR)) {
      std::string resolved = ResolvePath(gamePath);
      if (resolved != path) {
        path = resolved;
        fd = ::open(path.c_str(), access | O_CLOEXEC);
      }
    }
    if (fd < 0) throw EFOpenError(ExpandFileName(gamePath), SysErrorMessage(errno));
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) st.st_size = 0, st.st_mode = 0;
  if (S_ISDIR(st.st_mode)) {
    ::close(fd);
    throw EFOpenError(ExpandFileName(gamePath), SysErrorMessage(EISDIR));
  }
  identity = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
              static_cast<int64_t>(st.st_size),
              st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec,
              st.st_ctim.tv_sec * 1000000000LL + st.st_ctim.tv_nsec};
  return fd;
}

void CloseStreamFile(TFileHandle file) noexcept {
  if (file >= 0) ::close(static_cast<int>(file));
}

int64_t ReadStreamFileAt(TFileHandle file, void* buffer, int64_t count, int64_t offset) {
  ssize_t n;
  do {
    n = ::pread(static_cast<int>(file), buffer, static_cast<size_t>(count), offset);
  } while (n < 0 && errno == EINTR);
  // A failing disk must not look like more bytes to come: a reader looping
  // until the end would wait for ever.
  if (n < 0) throw Exception("Stream read error. " + SysErrorMessage(errno));
  return n;
}

int64_t WriteStreamFileAt(TFileHandle file, const void* buffer, int64_t count, int64_t offset) {
  ssize_t n;
  do {
    n = ::pwrite(static_cast<int>(file), buffer, static_cast<size_t>(count), offset);
  } while (n < 0 && errno == EINTR);
  return n < 0 ? 0 : n;
}

}  // namespace platform
