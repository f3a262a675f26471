// One run of the real `showreel` binary for end-to-end tests: a temporary
// working directory linking the shipped assets, SDL's disk audio driver
// writing the mixed sound to a file there, and the demo's window driven
// through XTEST (real key and pointer events) and read back with xwd.
// Needs DISPLAY (./check sets it).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio_capture.h"
#include "process.h"
#include "showreel_screens.h"
#include "temp_dir.h"
#include "wait.h"
#include "x11_window.h"
#include "xtest_input.h"

namespace showreeltest {

using namespace std::chrono_literals;
using testsupport::Pixel;
using testsupport::Rect;
using testsupport::Screenshot;

inline constexpr char kWindowTitle[] = "^Showreel$";
inline constexpr int kWidth = testsupport::kShowreelWidth, kHeight = testsupport::kShowreelHeight;
// The point the camera looks at appears in the middle of the window, and the
// pick ray runs through it.
inline constexpr int kCentreX = kWidth / 2, kCentreY = kHeight / 2;

// How long a key is held by default: half the demo's pause after a space,
// so a press is seen by any frame shorter than this and, however late the
// frame that sees it, is let go before that pause ends.
inline constexpr auto kPressHold = 125ms;

inline constexpr auto ScreenShown = testsupport::ShowreelScreenShown;

class ShowreelRun {
 public:
  struct Options {
    // On top of the disk audio driver; std::nullopt removes a variable.
    std::map<std::string, std::optional<std::string>> environment;
    // Asset files not linked into the working directory.
    std::vector<std::string> missingAssets;
    // Runs in the working directory before the demo starts, e.g. to put
    // files of the test's own in place of missing assets.
    std::function<void(const testsupport::TempDir&)> prepare;
    // Asset files copied cut to their first so many bytes instead.
    std::map<std::string, size_t> cutAssets;
  };

  explicit ShowreelRun(const Options& options);
  ShowreelRun() : ShowreelRun(Options{}) {}

  testsupport::TempDir& Dir() { return dir_; }
  testsupport::ChildProcess& Process() { return *process_; }
  testsupport::AudioCapture& Audio() { return audio_; }
  std::string Stdout() const { return dir_.ReadFile("stdout.txt"); }
  std::string Stderr() const { return dir_.ReadFile("stderr.txt"); }
  std::string SoundFile() const { return dir_.File("sound.raw"); }

  // Waits for the demo's window and gives it the keyboard focus (it takes
  // none of its own); false if it does not come.
  bool WaitForWindow(std::chrono::milliseconds timeout = 20s);
  const testsupport::X11Window& Window() const { return window_.value(); }
  testsupport::XTestInput& Input() { return input_; }
  // A press of `key` (an X key name: "space", "Escape", "F4", "Right"),
  // held for `hold`.
  void Press(const std::string& key, std::chrono::milliseconds hold = kPressHold);
  Screenshot Capture() const;

  // Holds Escape until the demo ends and gives its exit code (std::nullopt
  // if it runs on past `timeout`). Held, not pressed: a press that begins
  // and ends within one long frame, or within the demo's pause after a
  // space, is never seen.
  std::optional<int> EndWithEscape(std::chrono::milliseconds timeout = 10s);

  // Presses space and waits until screen `next` shows. A frame longer than
  // the press (a very busy machine) may miss it, as the demo's rules allow:
  // then it presses again, as long as the screen before still shows. Fails
  // at once if any other screen appears.
  testing::AssertionResult Advance(int next);

  // Captures until `test` holds for a picture; on timeout the last picture
  // is kept as a PPM file named in the failure message.
  template <typename Test>
  testing::AssertionResult WaitForPicture(const std::string& what, Test test,
                                          std::chrono::milliseconds timeout = 15s) {
    return testsupport::WaitForPicture([this] { return Capture(); }, "showreel", what, test,
                                       timeout, 30ms);
  }

  // Writes `picture` where it outlives the run and returns the path.
  static std::string Keep(const Screenshot& picture, const std::string& what) {
    return testsupport::KeepPicture(picture, "showreel", what);
  }

  // The mixed sound of the next `seconds`, waiting for the output to write it.
  std::vector<float> Listen(double seconds);
  // Lets `seconds` of sound go by.
  void Skip(double seconds);

 private:
  testsupport::TempDir dir_;
  testsupport::AudioCapture audio_;
  std::unique_ptr<testsupport::ChildProcess> process_;
  std::optional<testsupport::X11Window> window_;
  testsupport::XTestInput input_;
};

// Pixels of the built-in font's prompt ("Press <SPACE> ..."), which is drawn
// in (m, m, 255): its colour among the rows from `top` on, or std::nullopt
// if the prompt is not there.
std::optional<Pixel> PromptColour(const Screenshot& picture, int top);
// The smallest rectangle around the prompt's pixels (of its one colour),
// wherever it is drawn near the bottom of the window; std::nullopt if the
// prompt is not there.
std::optional<Rect> PromptInk(const Screenshot& picture);

}  // namespace showreeltest
