/*
 * Support code for end-to-end tests that run the real `main` binary and judge it by its screen.
 * Free helpers test screenshots (white text in the caption and score areas), read the player
 * picture's colours from a BMP and map world positions to window rectangles. `MainRun` fills a
 * temporary working directory, then starts the process with a fixed base environment. Callers wait
 * for its window before clicking or capturing, drive it with XTEST input and look for its message
 * boxes. On destruction it kills the game and its direct children.
 */
#include "main_run.h"

#include <SDL.h>
#include <dirent.h>
#include <signal.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "message_box.h"

namespace maintest {

namespace {

// Processes whose parent is `pid`: none may outlive a game that was killed.
std::vector<pid_t> ChildrenOf(pid_t pid) {
  std::vector<pid_t> children;
  DIR* proc = ::opendir("/proc");
  if (!proc) return children;
  while (dirent* entry = ::readdir(proc)) {
    // Only numeric entries under /proc are processes; other entries such as "self" are skipped
    // here.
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
    // For a line like "1234 (my game) S 1200 ...", `rest` yields state "S" and parent 1200. Only
    // direct children match, not grandchildren.
    if (rest >> state >> parent && parent == pid)
      children.push_back(static_cast<pid_t>(std::stoi(entry->d_name)));
  }
  ::closedir(proc);
  return children;
}

}  // namespace

int CountWhite(const Screenshot& picture, Rect area) {
  // Every channel must reach 220: (230,225,240) counts, while (230,219,240) does not.
  return picture.Count(area, [](Pixel p) { return p.r >= 220 && p.g >= 220 && p.b >= 220; });
}

bool MenuShown(const Screenshot& picture) {
  // Each caption needs enough white pixels, at least 200 for the start caption and 60 for the exit
  // caption, so a partly drawn menu does not pass.
  return CountWhite(picture, kStartCaption) >= 200 && CountWhite(picture, kExitCaption) >= 60;
}

FigureColours ReadFigure(const std::string& path) {
  FigureColours colours;
  SDL_Surface* loaded = SDL_LoadBMP(path.c_str());
  if (!loaded) return colours;
  // RGB24 gives three bytes per pixel in r, g, b order, which `at` relies on. Rows are stepped by
  // `pitch`, since they may be padded.
  SDL_Surface* rgb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB24, 0);
  SDL_FreeSurface(loaded);
  if (!rgb) return colours;
  auto at = [rgb](int x, int y) {
    const auto* p = static_cast<const uint8_t*>(rgb->pixels) + y * rgb->pitch + x * 3;
    return Pixel{p[0], p[1], p[2]};
  };
  colours.key = at(0, rgb->h - 1);
  double sumX = 0;
  int vividPixels = 0;
  for (int y = 0; y < rgb->h; ++y) {
    for (int x = 0; x < rgb->w; ++x) {
      const Pixel p = at(x, y);
      if (p == colours.key) continue;
      const int hi = std::max({p.r, p.g, p.b}), lo = std::min({p.r, p.g, p.b});
      // A channel spread above 40 marks a saturated pixel: (200,150,140) has spread 60 and counts,
      // while grey (120,110,100) has spread 20 and does not.
      if (hi - lo > 40) {
        sumX += x + 0.5;
        ++vividPixels;
      }
      // The centre sum above counts every vivid pixel, repeats included, so it must come before
      // this de-duplication of colours.
      if (std::find(colours.figure.begin(), colours.figure.end(), p) != colours.figure.end())
        continue;
      colours.figure.push_back(p);
      if (hi - lo > 40) colours.vivid.push_back(p);
    }
  }
  // The sum is normalised by width. One vivid pixel at x=9 in a 20-wide picture gives 9.5/20 =
  // 0.475. With no vivid pixels the value stays 0.5.
  if (vividPixels > 0) colours.vividCentreX = static_cast<float>(sumX / vividPixels / rgb->w);
  SDL_FreeSurface(rgb);
  return colours;
}

bool AnyNear(const std::vector<Pixel>& set, Pixel p) {
  return std::any_of(set.begin(), set.end(), [p](Pixel q) { return testsupport::Near(p, q, 3); });
}

Rect WorldSquare(float x, float y, float cameraY, int inset) {
  // World y grows upward and screen y downward. With x=1 and y=cameraY, cx is kWidth/2+68.8 and cy
  // is kHeight/2. The unit square is then shrunk by `inset` on every side.
  const float cx = kWidth / 2.0f + x * 68.8f, cy = kHeight / 2.0f - (y - cameraY) * 68.8f;
  const float half = 68.8f / 2;
  return {static_cast<int>(cx - half) + inset, static_cast<int>(cy - half) + inset,
          static_cast<int>(cx + half) - inset, static_cast<int>(cy + half) - inset};
}

MainRun::MainRun(const std::string& saveContent, const std::map<std::string, std::string>& ownFiles,
                 const std::vector<std::string>& copied,
                 const std::map<std::string, std::optional<std::string>>& environment) {
  // Copied folders, "Save" and the test's own files are left out of linking, so they can be
  // written as real files below instead of through links into the assets.
  std::vector<std::string> notLinked = copied;
  notLinked.push_back("Save");
  for (const auto& [name, content] : ownFiles) notLinked.push_back(name);
  dir_.LinkEntriesOf(ASSETS_DIR, notLinked);
  for (const std::string& name : copied) {
    std::filesystem::copy(std::string(ASSETS_DIR) + "/" + name, dir_.File(name),
                          std::filesystem::copy_options::recursive);
  }
  for (const auto& [name, content] : ownFiles)
    std::ofstream(dir_.File(name), std::ios::binary) << content;
  std::ofstream(dir_.File("Save"), std::ios::binary) << saveContent;
  Start({MAIN_BIN}, dir_.Path(), environment);
}

MainRun::MainRun(const std::vector<std::string>& argv, const std::string& workingDirectory,
                 const std::map<std::string, std::optional<std::string>>& environment) {
  Start(argv, workingDirectory, environment);
}

void MainRun::Start(const std::vector<std::string>& argv, const std::string& workingDirectory,
                    const std::map<std::string, std::optional<std::string>>& environment) {
  testsupport::ChildProcess::Options run;
  run.argv = argv;
  run.workingDirectory = workingDirectory;
  run.environment = {
      {"LANG", "C.UTF-8"},
      {"SDL_VIDEODRIVER", "x11"},
      {"SDL_AUDIODRIVER", "dummy"},
  };
  // The caller's entries replace the defaults of the same name.
  for (const auto& [name, value] : environment) run.environment[name] = value;
  run.stdoutFile = dir_.File("stdout.txt");
  run.stderrFile = dir_.File("stderr.txt");
  process_ = std::make_unique<testsupport::ChildProcess>(run);
}

MainRun::~MainRun() {
  // Children are found and killed before the game. Once the game dies, they are reparented and
  // `ChildrenOf` would no longer find them.
  if (process_ && process_->Running()) {
    for (pid_t child : ChildrenOf(process_->Pid())) ::kill(child, SIGKILL);
    process_->Kill();
  }
}

bool MainRun::WaitForWindow(std::chrono::milliseconds timeout) {
  window_ = testsupport::X11Window::WaitFor("^mainForm$", timeout);
  return window_.has_value();
}

// `Window()` throws bad_optional_access unless `WaitForWindow` has succeeded.
void MainRun::ClickAt(int x, int y) { input_.ClickAt(Window().Id(), x, y); }

void MainRun::KeyDown(const std::string& key) { input_.KeyDown(key); }

void MainRun::KeyUp(const std::string& key) { input_.KeyUp(key); }

std::optional<unsigned long> MainRun::MessageBox() const {
  // The boxes carry the application's title.
  const std::vector<unsigned long> boxes = testsupport::TopLevelWindowsTitled("main");
  if (boxes.empty()) return std::nullopt;
  return boxes.front();
}

std::optional<unsigned long> MainRun::WaitForMessageBox(std::chrono::milliseconds timeout) {
  std::optional<unsigned long> box;
  // The check polls every 20 ms. On timeout `box` holds the last result, which is nullopt.
  testsupport::WaitUntil(
      [&] {
        box = MessageBox();
        return box.has_value();
      },
      timeout, 20ms);
  return box;
}

}  // namespace maintest
