// Replacing a file as a whole on POSIX systems: a temporary file in the same
// folder, renamed over the file.
#include "platform/FileReplace.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>

#include "platform/Errors.h"
#include "platform/FileSystem.h"

namespace platform {

namespace {

[[noreturn]] void ThrowWriteError(int error) { throw EInOutError(error, SysErrorMessage(error)); }

// The temporary file of a write is hidden and named after the file it
// replaces, with a suffix no file of the game ends in: ".Save.partial-" and
// six letters or digits from mkstemp.
constexpr char kPartialInfix[] = ".partial-";
constexpr size_t kPartialRandomLength = 6;

std::string PartialPrefix(const std::string& base) { return "." + base + kPartialInfix; }

bool IsPartialOf(const std::string& entry, const std::string& base) {
  const std::string prefix = PartialPrefix(base);
  if (entry.size() != prefix.size() + kPartialRandomLength ||
      entry.compare(0, prefix.size(), prefix) != 0)
    return false;
  return std::all_of(entry.begin() + static_cast<std::ptrdiff_t>(prefix.size()), entry.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// Temporary files of earlier writes that never got renamed (the program was
// killed in between) are removed; only regular files of exactly that form.
void RemoveStalePartials(const std::string& folder, const std::string& base) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  while (dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (!IsPartialOf(name, base)) continue;
    const std::string path = folder + "/" + name;
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(path.c_str());
  }
  ::closedir(dir);
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Where a write to `path` lands: a symbolic link is followed to its target
// (which need not exist yet), so the link stays a link.
std::string FollowLinks(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : PATH_MAX), '\0');
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n < 0) return path;
    target.resize(static_cast<size_t>(n));
    path = (target.empty() || target[0] == '/') ? target : FolderOf(path) + "/" + target;
  }
  ThrowWriteError(ELOOP);
}

void WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ThrowWriteError(n < 0 ? errno : EIO);
    done += static_cast<size_t>(n);
  }
}

// No temporary file can be made beside the file (its folder is not
// writable, say): the file itself is emptied and written, as a plain
// "create or empty, then write" would.
void RewriteInPlace(const std::string& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) ThrowWriteError(errno);
  try {
    WriteAll(fd, bytes);
  } catch (...) {
    ::close(fd);
    throw;
  }
  // A pipe or a device cannot be synchronised (EINVAL): what was written
  // has gone where it goes.
  if (::fsync(fd) != 0 && errno != EINVAL) {
    const int error = errno;
    ::close(fd);
    ThrowWriteError(error);
  }
  if (::close(fd) != 0) ThrowWriteError(errno);
}

mode_t CurrentUmask() {
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return mask;
}

}  // namespace

void ReplaceFileContent(const std::string& gamePath, const std::string& bytes) {
  const std::string path = FollowLinks(ResolvePath(gamePath));
  mode_t mode = 0666 & ~CurrentUmask();
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) ThrowWriteError(EISDIR);
    // The superuser may write anywhere: a file without any write permission
    // is refused by its mode, as it would be refused to anyone else.
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(path.c_str(), W_OK) != 0)
      ThrowWriteError(EACCES);
    // Anything but a regular file (a device, a pipe) is written as it is.
    if (!S_ISREG(st.st_mode)) return RewriteInPlace(path, bytes);
    mode = st.st_mode & 07777;
  }
  const std::string folder = FolderOf(path), base = BaseOf(path);
  RemoveStalePartials(folder, base);
  std::string temp = folder + "/" + PartialPrefix(base) + std::string(kPartialRandomLength, 'X');
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return RewriteInPlace(path, bytes);
  try {
    WriteAll(fd, bytes);
    if (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0) ThrowWriteError(errno);
  } catch (...) {
    ::close(fd);
    ::unlink(temp.c_str());
    throw;
  }
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    ThrowWriteError(error);
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    ThrowWriteError(error);
  }
}

}  // namespace platform
