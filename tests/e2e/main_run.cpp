#include "main_run.h"

#include <dirent.h>
#include <signal.h>

#include <atomic>
#include <cctype>
#include <fstream>
#include <sstream>
#include <vector>

#include "message_box.h"

namespace maintest {

namespace {

// Processes whose parent is `pid` (SDL draws a message box in a child).
std::vector<pid_t> ChildrenOf(pid_t pid) {
  std::vector<pid_t> children;
  DIR* proc = ::opendir("/proc");
  if (!proc) return children;
  while (dirent* entry = ::readdir(proc)) {
    if (!std::isdigit(static_cast<unsigned char>(entry->d_name[0]))) continue;
    std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // pid (comm) state ppid ...; comm may hold spaces, so read after ')'.
    const size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 1));
    std::string state;
    pid_t parent = 0;
    if (rest >> state >> parent && parent == pid) children.push_back(static_cast<pid_t>(std::stoi(entry->d_name)));
  }
  ::closedir(proc);
  return children;
}

}  // namespace

int CountWhite(const Screenshot& picture, Rect area) {
  return picture.Count(area, [](Pixel p) { return p.r >= 220 && p.g >= 220 && p.b >= 220; });
}

bool MenuShown(const Screenshot& picture) {
  return CountWhite(picture, kStartCaption) >= 200 && CountWhite(picture, kExitCaption) >= 60;
}

MainRun::MainRun(const std::string& saveContent) {
  dir_.LinkEntriesOf(ASSETS_DIR, {"Save"});
  std::ofstream(dir_.File("Save"), std::ios::binary) << saveContent;
  testsupport::ChildProcess::Options run;
  run.argv = {MAIN_BIN};
  run.workingDirectory = dir_.Path();
  run.environment = {
      {"LANG", "C.UTF-8"},
      {"SDL_VIDEODRIVER", "x11"},
      {"SDL_AUDIODRIVER", "dummy"},
  };
  run.stdoutFile = dir_.File("stdout.txt");
  run.stderrFile = dir_.File("stderr.txt");
  process_ = std::make_unique<testsupport::ChildProcess>(run);
}

MainRun::MainRun(const std::vector<std::string>& argv, const std::string& workingDirectory,
                 const std::map<std::string, std::optional<std::string>>& environment) {
  testsupport::ChildProcess::Options run;
  run.argv = argv;
  run.workingDirectory = workingDirectory;
  run.environment = {
      {"LANG", "C.UTF-8"},
      {"SDL_VIDEODRIVER", "x11"},
      {"SDL_AUDIODRIVER", "dummy"},
  };
  for (const auto& [name, value] : environment) run.environment[name] = value;
  run.stdoutFile = dir_.File("stdout.txt");
  run.stderrFile = dir_.File("stderr.txt");
  process_ = std::make_unique<testsupport::ChildProcess>(run);
}

MainRun::~MainRun() {
  if (process_ && process_->Running()) {
    for (pid_t child : ChildrenOf(process_->Pid())) ::kill(child, SIGKILL);
    process_->Kill();
  }
}

bool MainRun::WaitForWindow(std::chrono::milliseconds timeout) {
  window_ = testsupport::X11Window::WaitFor("^mainForm$", timeout);
  return window_.has_value();
}

void MainRun::ClickAt(int x, int y) { input_.ClickAt(Window().Id(), x, y); }

void MainRun::KeyDown(const std::string& key) { input_.KeyDown(key); }

void MainRun::KeyUp(const std::string& key) { input_.KeyUp(key); }

std::optional<unsigned long> MainRun::MessageBox() const {
  // The boxes carry the application's title.
  const std::vector<unsigned long> boxes = testsupport::TopLevelWindowsTitled("main");
  if (boxes.empty()) return std::nullopt;
  return boxes.front();
}

std::string MainRun::Keep(const Screenshot& picture, const std::string& what) {
  static std::atomic<int> counter{0};
  std::string name;
  for (char c : what) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  const std::string path = testing::TempDir() + "main_" + std::to_string(++counter) + "_" + name.substr(0, 40) + ".ppm";
  return picture.SavePpm(path) ? path : "(could not be saved)";
}

}  // namespace maintest
