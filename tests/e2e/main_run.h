// One run of the real `main` binary for end-to-end tests: a temporary
// working directory with the shipped pictures and levels linked and a "Save"
// of the test's own, the game window found by its title and driven through
// XTEST (real key and button events), its pixels read back with xwd. Needs DISPLAY (./check sets
// it).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game_layout.h"
#include "process.h"
#include "temp_dir.h"
#include "wait.h"
#include "x11_window.h"
#include "xtest_input.h"

namespace maintest {

using namespace std::chrono_literals;
using testsupport::Pixel;
using testsupport::Rect;
using testsupport::Screenshot;

inline constexpr int kWidth = kMainFormWidth, kHeight = kMainFormHeight;
// Menu buttons (client pixels) and where their captions are drawn: from
// where each begins, as far as its text reaches in the game's font.
inline constexpr int kStartX = testsupport::kMenuButtonX, kStartY = testsupport::kStartButtonY;
inline constexpr int kExitX = testsupport::kMenuButtonX, kExitY = testsupport::kExitButtonY;
inline constexpr Rect kStartCaption{testsupport::kCaptionLeft, testsupport::kStartCaptionTop,
                                    testsupport::kCaptionLeft + 300,
                                    testsupport::kStartCaptionTop + 20};
inline constexpr Rect kExitCaption{testsupport::kCaptionLeft, testsupport::kExitCaptionTop,
                                   testsupport::kCaptionLeft + 111,
                                   testsupport::kExitCaptionTop + 20};
// The score text starts at (600, 10).
inline constexpr Rect kScoreArea{598, 8, 688, 34};

int CountWhite(const Screenshot& picture, Rect area);
// Both captions are drawn: the menu is on screen.
bool MenuShown(const Screenshot& picture);

// The player's picture as shipped: its key colour (the bottom-left pixel)
// and the colours of the figure that no grey street has.
struct FigureColours {
  Pixel key;
  std::vector<Pixel> figure;  // every colour but the key
  std::vector<Pixel> vivid;   // the saturated ones among them
  // Where the vivid pixels lie on average across the picture, 0 (left) to 1.
  float vividCentreX = 0.5f;
};
FigureColours ReadFigure(const std::string& path);
bool AnyNear(const std::vector<Pixel>& set, Pixel p);

// Where a world position appears while the camera stands at (0, cameraY):
// 68.8 pixels per unit, the camera at the window's centre.
Rect WorldSquare(float x, float y, float cameraY, int inset);

class MainRun {
 public:
  // Starts the game with "Save" holding `saveContent`. `ownFiles` (name ->
  // content) take the place of the shipped files of those names; the shipped
  // folders named in `copied` are copied rather than linked, so that the test
  // may change what is in them. `environment` goes on top of the usual
  // variables.
  explicit MainRun(const std::string& saveContent,
                   const std::map<std::string, std::string>& ownFiles = {},
                   const std::vector<std::string>& copied = {},
                   const std::map<std::string, std::optional<std::string>>& environment = {});
  // Starts `argv` instead (the installed launcher, which runs the game) in
  // `workingDirectory`, with `environment` on top of the usual variables.
  MainRun(const std::vector<std::string>& argv, const std::string& workingDirectory,
          const std::map<std::string, std::optional<std::string>>& environment);
  // Kills the game and any message box it still has open.
  ~MainRun();

  testsupport::TempDir& Dir() { return dir_; }
  testsupport::ChildProcess& Process() { return *process_; }
  std::string Stderr() const { return dir_.ReadFile("stderr.txt"); }

  bool WaitForWindow(std::chrono::milliseconds timeout = 20s);
  const testsupport::X11Window& Window() const { return window_.value(); }
  Screenshot Capture() const { return window_.value().Capture(); }

  // Mouse in client pixels of the game window.
  void ClickAt(int x, int y);
  // Keys through the X server's own input (the game window has the focus),
  // so the key state the game polls is the real one.
  void KeyDown(const std::string& key);
  void KeyUp(const std::string& key);
  testsupport::XTestInput& Input() { return input_; }

  // The game's open message box, if one is there.
  std::optional<unsigned long> MessageBox() const;
  // The game's message box, waited for; nothing when none came in time.
  std::optional<unsigned long> WaitForMessageBox(std::chrono::milliseconds timeout);

  // Captures until `test` holds; on timeout the last picture is kept as a
  // PPM file named in the failure message.
  template <typename Test>
  testing::AssertionResult WaitForPicture(const std::string& what, Test test,
                                          std::chrono::milliseconds timeout = 20s,
                                          Screenshot* seen = nullptr) {
    return testsupport::WaitForPicture([this] { return Capture(); }, "main", what, test, timeout,
                                       50ms, seen);
  }

  // Writes `picture` where it outlives the run and returns the path.
  static std::string Keep(const Screenshot& picture, const std::string& what) {
    return testsupport::KeepPicture(picture, "main", what);
  }

 private:
  void Start(const std::vector<std::string>& argv, const std::string& workingDirectory,
             const std::map<std::string, std::optional<std::string>>& environment);

  testsupport::TempDir dir_;
  std::unique_ptr<testsupport::ChildProcess> process_;
  std::optional<testsupport::X11Window> window_;
  testsupport::XTestInput input_;
};

}  // namespace maintest
