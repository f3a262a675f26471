// The launcher on Linux and other POSIX systems: the data linked, the lock
// a flock on the working folder that the game inherits, programs started
// with fork and exec.
#include "system.h"

#include <fcntl.h>
#include <langinfo.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "shipped_data.h"
#include "work_folder.h"

namespace launcher {

namespace fs = std::filesystem;

fs::path LauncherFolder() { return fs::canonical("/proc/self/exe").parent_path(); }

std::string ProgramFile(const std::string& name) { return name; }

std::string WorkFolderHelp() {
  return "The game runs in ${XDG_DATA_HOME:-~/.local/share}/alkash-street, which links\n"
         "the game's data and holds your progress file Save. Files you put there\n"
         "yourself (a level, a picture folder) are never replaced, and one game runs\n"
         "there at a time.\n";
}

// Relative or empty values do not count (the XDG Base Directory rules).
fs::path PlayerDataHome() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/') return xdg;
  const char* home = std::getenv("HOME");
  if (!home || !home[0]) throw Failure("HOME is not set: no place for the progress file");
  return fs::path(home) / ".local/share";
}

fs::path TemporaryFolder() {
  const char* temp = std::getenv("TMPDIR");
  return temp && temp[0] ? temp : "/tmp";
}

bool FolderWritable(const fs::path& folder) { return ::access(folder.c_str(), W_OK) == 0; }

void PlaceShippedEntry(const fs::path& source, const fs::path& destination) {
  fs::create_symlink(source, destination);
}

std::vector<std::string> PrepareShippedData(const fs::path& data, const fs::path& work) {
  return LinkData(data, work);
}

namespace {

// The lock is on the folder itself and goes with the program: the
// descriptor is inherited, and the lock lasts while any holder lives.
class FlockedFolder : public FolderLock {
 public:
  explicit FlockedFolder(int descriptor) : descriptor_(descriptor) {}
  ~FlockedFolder() override { ::close(descriptor_); }

 private:
  int descriptor_;
};

}  // namespace

std::unique_ptr<FolderLock> LockFolder(const fs::path& work) {
  const int descriptor = ::open(work.c_str(), O_RDONLY | O_DIRECTORY);
  if (descriptor < 0) throw Failure("cannot open the working folder " + work.string());
  if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
    ::close(descriptor);
    throw Failure("the game or its showreel is already running in " + work.string() +
                  ": one at a time there");
  }
  return std::make_unique<FlockedFolder>(descriptor);
}

std::string LocalDateTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

namespace {

void WriteAll(int descriptor, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t written = ::write(descriptor, text.data() + done, text.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    done += static_cast<size_t>(written);
  }
}

}  // namespace

void Tell(const std::string& text, Kind kind) {
  WriteAll(kind == Kind::Output ? STDOUT_FILENO : STDERR_FILENO, text);
}

bool HasConsole() { return true; }

void SetEnvironment(const std::string& name, const std::string& value) {
  ::setenv(name.c_str(), value.c_str(), 1);
}

void PrepareEnvironment(bool showreel) {
  // The game makes its own character type a UTF-8 one (its message boxes
  // draw Russian text); the demo is given a UTF-8 locale here.
  if (showreel) {
    std::setlocale(LC_ALL, "");
    if (std::strcmp(::nl_langinfo(CODESET), "UTF-8") != 0) ::setenv("LC_ALL", "C.UTF-8", 1);
    std::setlocale(LC_ALL, "C");
  }
  // The window's class, for desktops that match windows to their launchers.
  ::setenv("SDL_VIDEO_X11_WMCLASS", "alkash-street", 0);
}

}  // namespace launcher
