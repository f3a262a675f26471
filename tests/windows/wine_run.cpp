#include "wine_run.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <mutex>
#include <sstream>

#include "game_layout.h"
#include "wait.h"

namespace wintest {

namespace fs = std::filesystem;

int CountWhite(const testsupport::Screenshot& picture, testsupport::Rect area) {
  return picture.Count(area,
                       [](testsupport::Pixel p) { return p.r >= 220 && p.g >= 220 && p.b >= 220; });
}

bool MenuShown(const testsupport::Screenshot& picture) {
  using testsupport::kCaptionLeft;
  // From where each caption begins, as far as its text reaches in the game's font.
  const testsupport::Rect start{kCaptionLeft, testsupport::kStartCaptionTop, kCaptionLeft + 300,
                                testsupport::kStartCaptionTop + 20};
  const testsupport::Rect exit{kCaptionLeft, testsupport::kExitCaptionTop, kCaptionLeft + 111,
                               testsupport::kExitCaptionTop + 20};
  const testsupport::Rect between{start.left, start.bottom + 4, start.right, exit.top - 4};
  return CountWhite(picture, start) >= 200 && CountWhite(picture, exit) >= 60 &&
         CountWhite(picture, between) == 0;
}

fs::path DistFolder() {
  const char* dist = std::getenv("ALKASH_WINDOWS_DIST");
  return dist && *dist ? fs::path(dist) : fs::path();
}

std::string WindowsPath(const fs::path& hostPath) {
  std::string path = "Z:" + fs::absolute(hostPath).lexically_normal().string();
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

namespace {

// A window may go between listing it and asking about it: that is no error
// of the test's (Xlib's default handler would end the program).
int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

}  // namespace

std::vector<unsigned long> Transients(unsigned long owner) {
  std::vector<unsigned long> found;
  XSetErrorHandler(IgnoreXErrors);
  Display* display = XOpenDisplay(nullptr);
  if (!display) return found;
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
    for (unsigned int i = 0; i < count; ++i) {
      Window of = 0;
      XWindowAttributes attributes{};
      if (XGetTransientForHint(display, children[i], &of) && of == owner &&
          XGetWindowAttributes(display, children[i], &attributes) &&
          attributes.map_state == IsViewable) {
        found.push_back(children[i]);
      }
    }
    if (children) XFree(children);
  }
  XCloseDisplay(display);
  return found;
}

std::map<std::string, std::string> FolderContents(const fs::path& folder) {
  std::map<std::string, std::string> contents;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = fs::relative(entry.path(), folder).generic_string();
    contents[name] =
        entry.is_regular_file() ? testsupport::ReadWhole(entry.path()) : std::string("<folder>");
  }
  return contents;
}

namespace {

// Wine's own services of the prefix, started by whichever program first
// needs them and kept by the server for every later one: the desktop
// process above all, without which no later window appears.
bool IsWineService(const std::string& program) {
  std::string name = program.substr(program.find_last_of("\\/") + 1);
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const char* service : {"explorer.exe", "services.exe", "winedevice.exe", "plugplay.exe",
                              "svchost.exe", "rpcss.exe", "wineboot.exe"}) {
    if (name == service) return true;
  }
  return false;
}

// The variable that marks every process of one run: the host environment
// goes down from a Wine program to each one it starts, while the process
// group does not always (Wine starts a program without a console in a
// session of its own).
constexpr char kRunMarker[] = "ALKASH_WINE_RUN";

// Kills the processes of the run (its group, or its mark) but Wine's
// services; returns how many it found.
int KillOwnProcesses(pid_t group, const std::string& mark) {
  const std::string entry = std::string(kRunMarker) + "=" + mark;
  int found = 0;
  for (const fs::directory_entry& process : fs::directory_iterator("/proc")) {
    const std::string pidText = process.path().filename().string();
    if (pidText.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string stat = testsupport::ReadWhole(process.path() / "stat");
    // pid (comm) state ppid pgrp ...; comm may hold spaces, so read after ')'.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 1));
    std::string state;
    pid_t parent = 0, pgrp = 0;
    if (!(rest >> state >> parent >> pgrp) || state == "Z") continue;
    if (pgrp != group) {
      const std::string environment = testsupport::ReadWhole(process.path() / "environ");
      const std::string nul(1, '\0');
      if ((nul + environment).find(nul + entry + nul) == std::string::npos) continue;
    }
    const std::string commandLine = testsupport::ReadWhole(process.path() / "cmdline");
    if (IsWineService(commandLine.substr(0, commandLine.find('\0')))) continue;
    ++found;
    ::kill(static_cast<pid_t>(std::stol(pidText)), SIGKILL);
  }
  return found;
}

// One server for the prefix while the tests run, started before any test's
// own process group exists: a server started by a test's program would die
// with that test's group and take the other tests' programs with it. When
// ./check --windows started one already, this one ends at once; otherwise
// it stays a minute after the last program.
std::string PreparePrefix() {
  const char* prefix = std::getenv("WINEPREFIX");
  if (!prefix || !*prefix) {
    // Never Wine's default prefix in the home folder.
    const testsupport::CommandResult made =
        testsupport::RunCommand({SOURCE_DIR "/scripts/windows/wineprefix"});
    std::string path = made.output.substr(0, made.output.find('\n'));
    if (made.exitCode != 0 || path.empty()) return "scripts/windows/wineprefix failed";
    ::setenv("WINEPREFIX", path.c_str(), 1);
  }
  if (!std::getenv("WINEDEBUG")) ::setenv("WINEDEBUG", "-all", 1);
  testsupport::RunCommand({"wineserver", "-p60"});
  return "";
}

}  // namespace

void WindowsTest::SetUp() {
  dist_ = DistFolder();
  if (dist_.empty()) {
    GTEST_SKIP() << "ALKASH_WINDOWS_DIST is not set: the Windows build's tests run through ./check "
                    "--windows";
  }
  ASSERT_TRUE(fs::is_regular_file(dist_ / "main.exe"))
      << "no main.exe in ALKASH_WINDOWS_DIST=" << dist_;
  ASSERT_EQ(std::getenv("DISPLAY") != nullptr, true) << "no DISPLAY";
  static std::once_flag once;
  static std::string failure;
  std::call_once(once, [] { failure = PreparePrefix(); });
  ASSERT_EQ(failure, "");
  // The pointer away from the window: a button under it from an earlier
  // case would be drawn lit.
  testsupport::XTestInput().MoveTo(0, 0);
}

WineRun::WineRun(const Options& options) {
  static std::atomic<int> runs{0};
  mark_ = std::to_string(::getpid()) + "-" + std::to_string(++runs);
  const fs::path program = DistFolder() / options.program;
  testsupport::ChildProcess::Options run;
  // A session of its own, so that its end reaches everything it started:
  // Wine starts a program's children as orphans of the host's process tree.
  run.argv = {"setsid", "--wait", "wine"};
  if (options.localAppData) {
    // cmd /c "set NAME=VALUE&& program arguments": no quoting inside, so no
    // spaces in what is passed through (the test's folders have none).
    std::string command =
        "set LOCALAPPDATA=" + WindowsPath(*options.localAppData) + "&& " + WindowsPath(program);
    for (const std::string& argument : options.arguments) command += " " + argument;
    run.argv.insert(run.argv.end(), {"cmd", "/c", command});
  } else {
    run.argv.push_back(WindowsPath(program));
    run.argv.insert(run.argv.end(), options.arguments.begin(), options.arguments.end());
  }
  run.workingDirectory = options.workingDirectory.empty() ? dir_.Path() : options.workingDirectory;
  run.environment = {
      {"SDL_AUDIODRIVER", "dummy"},
      // The Windows SDL has its own video driver; the Linux tests' choice
      // would leave it none.
      {"SDL_VIDEODRIVER", std::nullopt},
      // Wine draws through the host's Mesa, which glibc's heap trimming
      // slows down many times; the Windows game cannot tune the host's heap.
      // No top_pad: Wine's loader sits just below the address where every
      // Wine process maps its shared data, and a heap padded by 64 MB from
      // the start now and then covers that address (the program then fails
      // to start: "failed to map the shared user data").
      {"GLIBC_TUNABLES", "glibc.malloc.trim_threshold=268435456"},
      // No Mono or Gecko installer dialogs.
      {"WINEDLLOVERRIDES", "mscoree,mshtml="},
      {kRunMarker, mark_},
  };
  for (const auto& [name, value] : options.environment) run.environment[name] = value;
  run.stdoutFile = dir_.File("stdout.txt");
  run.stderrFile = dir_.File("stderr.txt");
  process_ = std::make_unique<testsupport::ChildProcess>(run);
  group_ = process_->Pid();
}

WineRun::~WineRun() { KillGroup(); }

void WineRun::KillGroup() {
  if (group_ > 0) {
    // Until none is left: a process may start another while it is killed.
    testsupport::WaitUntil([this] { return KillOwnProcesses(group_, mark_) == 0; }, 30s, 50ms);
  }
  if (process_) process_->Kill();
  // The game's windows go with the Wine server's clean-up of its processes;
  // the next test must not find them.
  if (window_) {
    XSetErrorHandler(IgnoreXErrors);
    const unsigned long id = window_->Id();
    testsupport::WaitUntil(
        [id] {
          Display* display = XOpenDisplay(nullptr);
          if (!display) return true;
          XWindowAttributes attributes{};
          const bool gone =
              !XGetWindowAttributes(display, id, &attributes) || attributes.map_state != IsViewable;
          XCloseDisplay(display);
          return gone;
        },
        30s, 50ms);
  }
}

std::string WineRun::Output() const {
  return "standard output:\n" + Stdout() + "\nstandard error:\n" + Stderr();
}

bool WineRun::WaitForGameWindow(std::chrono::milliseconds timeout) {
  // A program that ended (or never started) shows no window: said at once.
  testsupport::WaitUntil(
      [this] {
        window_ = testsupport::X11Window::WaitFor("^mainForm$", 0ms);
        return window_.has_value() || !process_->Running();
      },
      timeout, 100ms);
  return window_.has_value();
}

std::optional<unsigned long> WineRun::Box() const {
  const std::vector<unsigned long> boxes = Transients(Window().Id());
  if (boxes.empty()) return std::nullopt;
  return boxes.front();
}

std::optional<unsigned long> WineRun::WaitForBox(std::chrono::milliseconds timeout) {
  std::optional<unsigned long> box;
  testsupport::WaitUntil(
      [&] {
        box = Box();
        return box.has_value();
      },
      timeout, 50ms);
  return box;
}

void WineRun::FocusGame() { input_.FocusWindow(Window().Id()); }

void WineRun::ClickAt(int x, int y) {
  FocusGame();
  input_.ClickAt(Window().Id(), x, y);
}

}  // namespace wintest
