// Game paths on POSIX systems: case-sensitive folders searched ignoring case.
#include "platform/FileSystem.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace platform {

namespace {

// lstat counts a symbolic link as present even when its target is gone.
bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// The entry of `dir` whose name equals `name` ignoring ASCII case, or "".
std::string FindIgnoringCase(const std::string& dir, const std::string& name) {
  // An empty directory means the current one, which is how ResolvePath searches the first part of
  // a relative path; an unopenable directory gives "".
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return {};
  std::string found;
  while (dirent* e = ::readdir(d)) {
    // When several names differ only in case, the first one readdir returns wins.
    if (::strcasecmp(e->d_name, name.c_str()) == 0) {
      found = e->d_name;
      break;
    }
  }
  ::closedir(d);
  return found;
}

}  // namespace

std::string ResolvePath(const std::string& gamePath) {
  std::string path = gamePath;
  for (char& c : path)
    if (c == '\\') c = '/';
  // A path that exists once backslashes become slashes is returned without listing any directory.
  if (path.empty() || Exists(path)) return path;

  std::string result = path[0] == '/' ? "/" : "";
  size_t start = path[0] == '/' ? 1 : 0;
  // After the first part with no match, later parts are appended as written without searching.
  bool matching = true;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(start, end - start);
    // Empty parts from doubled slashes are skipped, so "a//b" becomes "a/b". E.g. Data\Maps\x.txt
    // with only data/maps/x.txt on disk resolves to data/maps/x.txt.
    if (!part.empty()) {
      std::string joined = result + part;
      if (matching && !Exists(joined)) {
        std::string other = FindIgnoringCase(result, part);
        if (!other.empty()) {
          joined = result + other;
        } else {
          matching = false;
        }
      }
      result = joined;
      if (end < path.size()) result += '/';
    }
    start = end + 1;
  }
  return result;
}

std::string ExpandFileName(const std::string& gamePath) {
  std::string path = ResolvePath(gamePath);
  if (!path.empty() && path[0] == '/') return path;
  std::vector<char> buf(4096);
  // If getcwd fails, for instance because the directory is longer than the 4096-byte buffer, the
  // resolved relative path is returned as it is.
  if (!::getcwd(buf.data(), buf.size())) return path;
  std::string cwd = buf.data();
  if (cwd.empty() || cwd.back() != '/') cwd += '/';
  // Drop "./" prefixes so the shown path reads naturally.
  while (path.rfind("./", 0) == 0) path.erase(0, 2);
  return cwd + path;
}

std::string SysErrorMessage(int error) { return std::strerror(error); }

std::FILE* OpenFile(const std::string& path, const char* mode, int& error) {
  std::FILE* file = std::fopen(path.c_str(), mode);
  // errno is read at once, before another call can change it; success reports 0.
  error = file ? 0 : errno;
  return file;
}

bool IsMissingFileError(int error) { return error == ENOENT; }

int LastFileError() { return errno; }

}  // namespace platform
