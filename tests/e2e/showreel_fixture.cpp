#include "showreel_fixture.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <fstream>
#include <iterator>
#include <map>
#include <tuple>

namespace showreeltest {

using testsupport::AudioCapture;

ShowreelRun::ShowreelRun(const Options& options) : audio_(dir_.File("sound.raw")) {
  std::vector<std::string> notLinked = options.missingAssets;
  for (const auto& [name, size] : options.cutAssets) notLinked.push_back(name);
  dir_.LinkEntriesOf(ASSETS_DIR, notLinked);
  for (const auto& [name, size] : options.cutAssets) {
    std::ifstream in(std::string(ASSETS_DIR) + "/" + name, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    bytes.resize(std::min(bytes.size(), size));
    std::ofstream(dir_.File(name), std::ios::binary) << bytes;
  }
  testsupport::ChildProcess::Options run;
  run.argv = {SHOWREEL_BIN};
  run.workingDirectory = dir_.Path();
  run.environment = {
      {"SDL_AUDIODRIVER", "disk"},
      {"SDL_DISKAUDIOFILE", SoundFile()},
      {"LANG", "C.UTF-8"},
  };
  for (const auto& [name, value] : options.environment) run.environment[name] = value;
  run.stdoutFile = dir_.File("stdout.txt");
  run.stderrFile = dir_.File("stderr.txt");
  process_ = std::make_unique<testsupport::ChildProcess>(run);
}

bool ShowreelRun::WaitForWindow(std::chrono::milliseconds timeout) {
  window_ = testsupport::X11Window::WaitFor(kWindowTitle, timeout);
  return window_.has_value();
}

void ShowreelRun::Press(const std::string& key, std::chrono::milliseconds hold) const {
  window_.value().HoldKey(key, hold);
}

Screenshot ShowreelRun::Capture() const { return window_.value().Capture(); }

std::string ShowreelRun::Keep(const Screenshot& picture, const std::string& what) {
  static std::atomic<int> counter{0};
  std::string name;
  for (char c : what) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  const std::string path = testing::TempDir() + "showreel_" + std::to_string(++counter) + "_" +
                           name.substr(0, 40) + ".ppm";
  return picture.SavePpm(path) ? path : "(could not be saved)";
}

std::vector<float> ShowreelRun::Listen(double seconds) {
  const int64_t from = audio_.Frames();
  const int64_t to = from + AudioCapture::FramesIn(seconds);
  testsupport::WaitUntil([&] { return audio_.Frames() >= to; },
                         std::chrono::milliseconds(static_cast<int>(seconds * 1000) + 5000));
  return audio_.Mono(from, to);
}

void ShowreelRun::Skip(double seconds) {
  const int64_t to = audio_.Frames() + AudioCapture::FramesIn(seconds);
  testsupport::WaitUntil([&] { return audio_.Frames() >= to; },
                         std::chrono::milliseconds(static_cast<int>(seconds * 1000) + 5000));
}

std::optional<Pixel> PromptColour(const Screenshot& picture, int top) {
  // The built-in font is not smoothed, so every pixel of the prompt has its
  // colour exactly; no background of the demo is that blue.
  std::map<std::tuple<int, int, int>, int> seen;
  for (int y = top; y < std::min(picture.Height(), top + 14); ++y) {
    for (int x = 0; x < picture.Width(); ++x) {
      const Pixel p = picture.At(x, y);
      if (p.b >= 250 && p.r == p.g) ++seen[{p.r, p.g, p.b}];
    }
  }
  const auto most = std::max_element(
      seen.begin(), seen.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
  if (most == seen.end() || most->second < 30) return std::nullopt;
  const auto [r, g, b] = most->first;
  return Pixel{static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)};
}

}  // namespace showreeltest
