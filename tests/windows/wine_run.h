// The Windows build under Wine, for end-to-end tests on the X display named
// by DISPLAY: the unpacked zip's folder (ALKASH_WINDOWS_DIST), a Wine prefix
// (WINEPREFIX, else the one scripts/windows/wineprefix makes), and one run of
// a program of that folder with a working folder and a %LOCALAPPDATA% of the
// test's own, so that no test sees what another left in the prefix.
//
//   WindowsTest   the fixture: skips when ALKASH_WINDOWS_DIST is not set.
//   WineRun       one program started through `wine` in a session of its
//                 own and with a mark in its environment; its end kills
//                 every process of that group or with that mark (a command
//                 prompt, the launcher's game), however the test ended, but
//                 Wine's services of the prefix (the desktop above all),
//                 which the server keeps for the next program.
//   MenuShown     the game's menu is on the screen.
//   WindowsPath   the path Wine's drive Z: gives a host path.
//   Transients    the viewable top-level windows that a window owns
//                 (WM_TRANSIENT_FOR): a message box of the game's.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "process.h"
#include "temp_dir.h"
#include "x11_window.h"
#include "xtest_input.h"

namespace wintest {

using namespace std::chrono_literals;

// The game's menu on the screen: both captions drawn in white where they
// belong, and between them the menu's dark ground, not a light screen.
int CountWhite(const testsupport::Screenshot& picture, testsupport::Rect area);
bool MenuShown(const testsupport::Screenshot& picture);

// The unpacked zip's folder, or empty when ALKASH_WINDOWS_DIST is not set.
std::filesystem::path DistFolder();

// "Z:\..." for an absolute host path.
std::string WindowsPath(const std::filesystem::path& hostPath);

// Viewable top-level windows whose WM_TRANSIENT_FOR is `owner`.
std::vector<unsigned long> Transients(unsigned long owner);

// The contents of every file below `folder` with its relative path: what a
// test compares before and after a run to see that nothing was written there.
std::map<std::string, std::string> FolderContents(const std::filesystem::path& folder);

class WindowsTest : public testing::Test {
 protected:
  void SetUp() override;
  const std::filesystem::path& Dist() const { return dist_; }

 private:
  std::filesystem::path dist_;
};

class WineRun {
 public:
  struct Options {
    // A program of the zip's folder ("main.exe"), or an absolute host path
    // (a program in a changed copy of that folder), and its arguments.
    std::string program;
    std::vector<std::string> arguments;
    // The working folder (host path); empty: a fresh folder of the run's own.
    std::string workingDirectory;
    // When set, the program sees %LOCALAPPDATA% as this host folder (through
    // drive Z:). Wine sets the variable from the prefix's registry in every
    // process it starts from the host, so it is set by a command prompt
    // that then starts the program, as Windows' own shell would pass it on.
    std::optional<std::string> localAppData;
    // Host environment on top of the usual (SDL without sound).
    std::map<std::string, std::optional<std::string>> environment;
  };

  explicit WineRun(const Options& options);
  ~WineRun();
  WineRun(const WineRun&) = delete;
  WineRun& operator=(const WineRun&) = delete;

  // The run's own folder: its output files, and the working folder unless
  // one was given.
  testsupport::TempDir& Dir() { return dir_; }
  std::string Stdout() const { return dir_.ReadFile("stdout.txt"); }
  std::string Stderr() const { return dir_.ReadFile("stderr.txt"); }
  // Both, for failure messages.
  std::string Output() const;

  bool Running() { return process_->Running(); }
  std::optional<int> WaitForExit(std::chrono::milliseconds timeout) {
    return process_->WaitForExit(timeout);
  }

  // The game window (titled "mainForm"), waited for.
  bool WaitForGameWindow(std::chrono::milliseconds timeout = 90s);
  const testsupport::X11Window& Window() const { return window_.value(); }
  testsupport::Screenshot Capture() const { return window_.value().Capture(); }

  // A box owned by the game window, if one is open; and waited for.
  std::optional<unsigned long> Box() const;
  std::optional<unsigned long> WaitForBox(std::chrono::milliseconds timeout);

  // Wine reads the keyboard only while one of its windows has the X focus:
  // every key goes to a window given the focus first.
  void FocusGame();
  void ClickAt(int x, int y);
  testsupport::XTestInput& Input() { return input_; }

  template <typename Test>
  testing::AssertionResult WaitForPicture(const std::string& what, Test test,
                                          std::chrono::milliseconds timeout = 60s,
                                          testsupport::Screenshot* seen = nullptr) {
    return testsupport::WaitForPicture([this] { return Capture(); }, "main.exe", what, test,
                                       timeout, 100ms, seen);
  }

 private:
  void KillGroup();

  testsupport::TempDir dir_;
  std::unique_ptr<testsupport::ChildProcess> process_;
  pid_t group_ = -1;
  // Marks the run's processes (in their environment) for the end.
  std::string mark_;
  std::optional<testsupport::X11Window> window_;
  testsupport::XTestInput input_;
};

}  // namespace wintest
