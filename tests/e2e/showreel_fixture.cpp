/*
 * Runs the real demo binary once and reads back what it shows, prints and plays. The constructor
 * fills a temporary working directory with links to the assets, leaving out the missing and cut
 * ones and writing the cut ones as truncated copies. It then sets the environment so SDL's disk
 * driver writes the sound into that directory, runs the test's `prepare` hook and starts the child
 * process. `WaitForWindow` must succeed before `Capture`, `Advance` or `WaitForPicture`, which
 * read `window_.value()`. `Listen` and `Skip` measure time by the audio frames written so far. The
 * prompt helpers find the font's bluish ink and its bounding box.
 */
#include "showreel_fixture.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <tuple>

namespace showreeltest {

using testsupport::AudioCapture;

ShowreelRun::ShowreelRun(const Options& options) : audio_(dir_.File("sound.raw")) {
  // Cut assets are left unlinked too, so the truncated copy written below can take their name.
  std::vector<std::string> notLinked = options.missingAssets;
  for (const auto& [name, size] : options.cutAssets) notLinked.push_back(name);
  dir_.LinkEntriesOf(ASSETS_DIR, notLinked);
  for (const auto& [name, size] : options.cutAssets) {
    std::ifstream in(std::string(ASSETS_DIR) + "/" + name, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file already shorter than the limit stays whole: with 1500 bytes and a limit of 2000, all
    // 1500 are written.
    bytes.resize(std::min(bytes.size(), size));
    std::ofstream(dir_.File(name), std::ios::binary) << bytes;
  }
  testsupport::ChildProcess::Options run;
  // Another build of the demo may be put to the same tests (a changed copy,
  // to see that the tests notice the change).
  const char* other = std::getenv("SHOWREEL_UNDER_TEST");
  run.argv = {other && *other ? other : SHOWREEL_BIN};
  run.workingDirectory = dir_.Path();
  run.environment = {
      {"SDL_AUDIODRIVER", "disk"},
      {"SDL_DISKAUDIOFILE", SoundFile()},
      {"LANG", "C.UTF-8"},
  };
  // Applied after the defaults, so a test can override SDL_DISKAUDIOFILE or drop DISPLAY.
  for (const auto& [name, value] : options.environment) run.environment[name] = value;
  run.stdoutFile = dir_.File("stdout.txt");
  run.stderrFile = dir_.File("stderr.txt");
  // Runs after linking and before the process starts, so files it copies fill names that
  // missingAssets left free.
  if (options.prepare) options.prepare(dir_);
  process_ = std::make_unique<testsupport::ChildProcess>(run);
}

bool ShowreelRun::WaitForWindow(std::chrono::milliseconds timeout) {
  window_ = testsupport::X11Window::WaitFor(kWindowTitle, timeout);
  if (!window_) return false;
  // Keys go to the focused window; the pointer over it as well, so focus
  // that falls back to the pointer root still finds it.
  input_.MoveTo(window_->Id(), kCentreX, kCentreY);
  input_.FocusWindow(window_->Id());
  return true;
}

void ShowreelRun::Press(const std::string& key, std::chrono::milliseconds hold) {
  input_.Tap(key, hold);
}

std::optional<int> ShowreelRun::EndWithEscape(std::chrono::milliseconds timeout) {
  input_.KeyDown("Escape");
  // Escape stays held for the whole wait and is released even when the wait times out.
  const std::optional<int> code = process_->WaitForExit(timeout);
  input_.KeyUp("Escape");
  return code;
}

testing::AssertionResult ShowreelRun::Advance(int next) {
  constexpr int kPresses = 3;
  int seen = -1;
  for (int press = 0; press < kPresses; ++press) {
    Press("space");
    Screenshot last;
    testsupport::WaitUntil(
        [&] {
          last = Capture();
          seen = last.Empty() ? -1 : ScreenShown(last);
          // Stops early on `next` or on any known screen other than the one before. An empty
          // capture counts as -1 and keeps waiting. With next 2, seeing 1 waits out the 5 s and
          // presses again; seeing 3 stops and fails.
          return seen == next || (seen >= 0 && seen != next - 1);
        },
        5s, 30ms);
    if (seen == next) return testing::AssertionSuccess();
    if (seen != next - 1) {
      return testing::AssertionFailure()
             << "space on screen " << next - 1 << " led to screen " << seen << ", not " << next
             << "; picture: " << Keep(last, "after space");
    }
  }
  return testing::AssertionFailure()
         << "screen " << next << " never came after " << kPresses << " presses of space";
}

Screenshot ShowreelRun::Capture() const { return window_.value().Capture(); }

std::vector<float> ShowreelRun::Listen(double seconds) {
  const int64_t from = audio_.Frames();
  const int64_t to = from + AudioCapture::FramesIn(seconds);
  // The wait is the length plus 5 s of slack, so 2.5 s waits up to 7500 ms. If it times out,
  // `Mono` still reads whatever frames were written.
  testsupport::WaitUntil([&] { return audio_.Frames() >= to; },
                         std::chrono::milliseconds(static_cast<int>(seconds * 1000) + 5000));
  return audio_.Mono(from, to);
}

void ShowreelRun::Skip(double seconds) {
  const int64_t to = audio_.Frames() + AudioCapture::FramesIn(seconds);
  testsupport::WaitUntil([&] { return audio_.Frames() >= to; },
                         std::chrono::milliseconds(static_cast<int>(seconds * 1000) + 5000));
}

namespace {

// The built-in font is not smoothed, so every pixel of the prompt has its
// colour exactly; no background of the demo is that blue.
std::optional<Pixel> DominantPromptColour(const Screenshot& picture, int top, int bottom) {
  std::map<std::tuple<int, int, int>, int> seen;
  for (int y = top; y < std::min(picture.Height(), bottom); ++y) {
    for (int x = 0; x < picture.Width(); ++x) {
      const Pixel p = picture.At(x, y);
      // Keeps only pixels with blue of at least 250 and red equal to green, the (m, m, 255) ink.
      if (p.b >= 250 && p.r == p.g) ++seen[{p.r, p.g, p.b}];
    }
  }
  const auto most = std::max_element(
      seen.begin(), seen.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
  // Fewer than 30 pixels of the commonest such colour count as no prompt.
  if (most == seen.end() || most->second < 30) return std::nullopt;
  const auto [r, g, b] = most->first;
  return Pixel{static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)};
}

// Rows where the prompt may be on any screen.
constexpr int kPromptRowsTop = 600;

}  // namespace

std::optional<Pixel> PromptColour(const Screenshot& picture, int top) {
  return DominantPromptColour(picture, top, top + 14);
}

std::optional<Rect> PromptInk(const Screenshot& picture) {
  const std::optional<Pixel> colour =
      DominantPromptColour(picture, kPromptRowsTop, picture.Height());
  if (!colour) return std::nullopt;
  // Starts inverted, so the first matching pixel sets all four edges; right and bottom are
  // exclusive.
  Rect ink{picture.Width(), picture.Height(), 0, 0};
  for (int y = kPromptRowsTop; y < picture.Height(); ++y) {
    for (int x = 0; x < picture.Width(); ++x) {
      if (picture.At(x, y) != *colour) continue;
      ink.left = std::min(ink.left, x);
      ink.top = std::min(ink.top, y);
      ink.right = std::max(ink.right, x + 1);
      ink.bottom = std::max(ink.bottom, y + 1);
    }
  }
  return ink;
}

}  // namespace showreeltest
