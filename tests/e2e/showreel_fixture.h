// One run of the real `showreel` binary for end-to-end tests: a temporary
// working directory linking the shipped assets, SDL's disk audio driver
// writing the mixed sound to a file there, and the demo's window driven
// through xdotool and read back with xwd. Needs DISPLAY (./check sets it).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio_capture.h"
#include "process.h"
#include "temp_dir.h"
#include "wait.h"
#include "x11_window.h"

namespace showreeltest {

using namespace std::chrono_literals;
using testsupport::Pixel;
using testsupport::Rect;
using testsupport::Screenshot;

inline constexpr char kWindowTitle[] = "^Showreel$";
inline constexpr int kWidth = 725, kHeight = 683;
// The point the camera looks at appears in the middle of the window, and the
// pick ray runs through it.
inline constexpr int kCentreX = kWidth / 2, kCentreY = kHeight / 2;

class ShowreelRun {
 public:
  struct Options {
    // On top of the disk audio driver; std::nullopt removes a variable.
    std::map<std::string, std::optional<std::string>> environment;
    // Asset files not linked into the working directory.
    std::vector<std::string> missingAssets;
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

  // Waits for the demo's window; false if it does not come.
  bool WaitForWindow(std::chrono::milliseconds timeout = 20s);
  const testsupport::X11Window& Window() const { return window_.value(); }
  void Press(const std::string& key, std::chrono::milliseconds hold = 100ms) const;
  Screenshot Capture() const;

  // Captures until `test` holds for a picture; on timeout the last picture
  // is kept as a PPM file named in the failure message.
  template <typename Test>
  testing::AssertionResult WaitForPicture(const std::string& what, Test test,
                                          std::chrono::milliseconds timeout = 15s) {
    Screenshot last;
    if (testsupport::WaitUntil(
            [&] {
              last = Capture();
              return !last.Empty() && test(last);
            },
            timeout, 30ms)) {
      return testing::AssertionSuccess();
    }
    return testing::AssertionFailure()
           << "never saw " << what << "; last picture: " << Keep(last, what);
  }

  // Writes `picture` where it outlives the run and returns the path.
  static std::string Keep(const Screenshot& picture, const std::string& what);

  // The mixed sound of the next `seconds`, waiting for the output to write it.
  std::vector<float> Listen(double seconds);
  // Lets `seconds` of sound go by.
  void Skip(double seconds);

 private:
  testsupport::TempDir dir_;
  testsupport::AudioCapture audio_;
  std::unique_ptr<testsupport::ChildProcess> process_;
  std::optional<testsupport::X11Window> window_;
};

// Pixels of the built-in font's prompt ("Press <SPACE> ..."), which is drawn
// in (m, m, 255): its colour among the rows from `top` on, or std::nullopt
// if the prompt is not there.
std::optional<Pixel> PromptColour(const Screenshot& picture, int top);

}  // namespace showreeltest
