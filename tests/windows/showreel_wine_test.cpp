// The demo's Windows build (showreel.exe of the unpacked zip named by
// ALKASH_WINDOWS_DIST) under Wine on the X display: its window's size, the
// five screens under the space key with the 3D screen's pick, the sounds of
// each screen in SDL's disk output, F4's oink, the speech voice's calls, the
// refusal of a damaged model, no audio output, Escape and the close button.
// Skipped when ALKASH_WINDOWS_DIST is not set (./check --windows sets it);
// the Wine prefix is WINEPREFIX, else the one scripts/windows/wineprefix makes.
//
// Each run has a working folder of its own with a copy of the zip's data/,
// where the five sounds are pure tones of our own so that the recording
// tells which streams play. Wine has no speech voice of its own that
// speaks, so the voice's calls are read from the log the demo writes when
// SHOWREEL_SPEECH_LOG is set.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "audio_capture.h"
#include "audio_ogg.h"
#include "process.h"
#include "showreel_screens.h"
#include "temp_dir.h"
#include "wait.h"
#include "wine_run.h"
#include "x11_window.h"
#include "xtest_input.h"

// Last: its macros (None, Bool) would upset the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

namespace fs = std::filesystem;
using wintest::DistFolder;
using wintest::WindowsPath;
using namespace std::chrono_literals;
using testsupport::AudioCapture;
using testsupport::Pixel;
using testsupport::Screenshot;
using testsupport::ToneAmplitude;

constexpr int kWidth = testsupport::kShowreelWidth, kHeight = testsupport::kShowreelHeight;
constexpr auto ScreenShown = testsupport::ShowreelScreenShown;
constexpr auto kPressHold = 125ms;
const char kPhraseLine[] =
    "Speak 9 <pitch middle = '-200'/> <rate absspeed='-15'/> NU-CHeE Muzikki POGgNAaLi";

// WINEPREFIX as given, else the tests' own prefix; and one Wine server for
// it that outlives each run's process group.
std::string PreparePrefix() {
  const char* prefix = std::getenv("WINEPREFIX");
  if (!prefix || !*prefix) {
    const std::string maker = SOURCE_DIR "/scripts/windows/wineprefix";
    if (!fs::exists(maker)) return "set WINEPREFIX to a Wine prefix for the tests";
    const testsupport::CommandResult made = testsupport::RunCommand({maker});
    const std::string path = made.output.substr(0, made.output.find('\n'));
    if (made.exitCode != 0 || path.empty()) return maker + " failed";
    ::setenv("WINEPREFIX", path.c_str(), 1);
  }
  if (!std::getenv("WINEDEBUG")) ::setenv("WINEDEBUG", "-all", 1);
  testsupport::RunCommand({"wineserver", "-p60"});
  return "";
}

// Without a window manager Wine draws a window's frame itself: the X window
// that bears the title holds the frame, and the client area, where the demo
// draws, is a child X window of it. Its place in the frame and its size.
std::optional<testsupport::Rect> ClientArea(unsigned long frame) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return std::nullopt;
  std::optional<testsupport::Rect> area;
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, frame, &root, &parent, &children, &count)) {
    for (unsigned int i = 0; i < count; ++i) {
      XWindowAttributes a{};
      if (!XGetWindowAttributes(display, children[i], &a) || a.map_state != IsViewable) continue;
      if (!area || a.width * a.height > (area->right - area->left) * (area->bottom - area->top))
        area = testsupport::Rect{a.x, a.y, a.x + a.width, a.y + a.height};
    }
    if (children) XFree(children);
  }
  XCloseDisplay(display);
  return area;
}

// The process that made a window, as Wine records it (_NET_WM_PID); 0 if
// unknown.
long WindowPid(unsigned long window) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 0;
  long pid = 0;
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), 0, 1, False,
                         XA_CARDINAL, &type, &format, &items, &after, &data) == Success &&
      data && format == 32 && items == 1)
    pid = *reinterpret_cast<long*>(data);
  if (data) XFree(data);
  XCloseDisplay(display);
  return pid;
}

// Sounds of our own: each stream a pure tone of its own frequency.
struct Tone {
  const char* stream;
  const char* file;
  double hz;
};
constexpr std::array<Tone, 5> kTones{{
    {"start", "start.ogg", 2000},
    {"warning", "warning.ogg", 2600},
    {"menu", "menu.ogg", 3200},
    {"thunderstorm", "thunderstorm.ogg", 3900},
    {"oink", "oink.ogg", 4700},
}};
// Longer than any screen is shown, so no stream ends within a test.
constexpr double kToneSeconds = 20, kOinkSeconds = 1.5, kLoud = 0.15;
constexpr double kPlaying = 0.03, kSilent = 0.006;
constexpr double kSettle = 0.3, kWindow = 1.0;

class ShowreelWine : public testing::Test {
 protected:
  void SetUp() override {
    dist_ = DistFolder();
    if (dist_.empty()) {
      GTEST_SKIP() << "ALKASH_WINDOWS_DIST is not set (the unpacked Windows zip's folder; "
                      "./check --windows sets it)";
    }
    ASSERT_TRUE(fs::is_regular_file(dist_ / "showreel.exe")) << "no showreel.exe in " << dist_;
    ASSERT_TRUE(fs::is_directory(dist_ / "data")) << "no data/ in " << dist_;
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "no DISPLAY";
    static const std::string failure = PreparePrefix();
    ASSERT_EQ(failure, "");
  }

  fs::path dist_;
};

// One run of showreel.exe through `wine`, in a session of its own so that
// its end takes every Wine process it started with it.
class DemoRun {
 public:
  struct Options {
    // Data files cut to their first so many bytes.
    std::vector<std::pair<std::string, size_t>> cut;
    // On top of the usual (SDL's disk output, the speech log).
    std::map<std::string, std::optional<std::string>> environment;
  };

  DemoRun(const fs::path& dist, const Options& options) : audio_(dir_.File("sound.raw")) {
    fs::copy(dist / "data", dir_.Path(), fs::copy_options::recursive);
    for (const Tone& tone : kTones) {
      const double hz = tone.hz;
      const bool oink = std::string(tone.stream) == "oink";
      testsupport::WriteOgg(dir_.File(tone.file), AudioCapture::kRate, 2,
                            oink ? kOinkSeconds : kToneSeconds,
                            [hz](double t, int) { return kLoud * std::sin(2 * M_PI * hz * t); });
    }
    for (const auto& [name, size] : options.cut) {
      std::string bytes = dir_.ReadFile(name);
      bytes.resize(std::min(bytes.size(), size));
      dir_.WriteFile(name, bytes);
    }
    testsupport::ChildProcess::Options run;
    run.argv = {"setsid", "--wait", "wine", WindowsPath(dist / "showreel.exe")};
    run.workingDirectory = dir_.Path();
    run.environment = {
        {"SDL_AUDIODRIVER", "disk"},
        {"SDL_DISKAUDIOFILE", "sound.raw"},
        {"SHOWREEL_SPEECH_LOG", "speech.log"},
        {"WINEDLLOVERRIDES", "mscoree,mshtml="},
    };
    for (const auto& [name, value] : options.environment) run.environment[name] = value;
    run.stdoutFile = dir_.File("stdout.txt");
    run.stderrFile = dir_.File("stderr.txt");
    process_ = std::make_unique<testsupport::ChildProcess>(run);
    group_ = process_->Pid();
  }
  ~DemoRun() {
    if (group_ > 0) ::kill(-group_, SIGKILL);
    process_->Kill();
    // Wine's server closes the window; the next run must not find it.
    if (window_) testsupport::WaitUntil([this] { return window_->Capture().Empty(); }, 30s, 50ms);
  }

  std::string Stdout() const { return dir_.ReadFile("stdout.txt"); }
  std::string Stderr() const { return dir_.ReadFile("stderr.txt"); }
  // The complete lines of the speech log so far (a line being written
  // while it is read is left for the next reading).
  std::vector<std::string> SpeechLog() const {
    std::vector<std::string> lines;
    const std::string text = dir_.ReadFile("speech.log");
    for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
      lines.push_back(text.substr(at, end - at));
    return lines;
  }
  testsupport::ChildProcess& Process() { return *process_; }
  AudioCapture& Audio() { return audio_; }
  testsupport::XTestInput& Input() { return input_; }

  // Wine starts slowly the first time. Wine reads keys only while one of
  // its windows has the X focus: the window gets it, and the pointer.
  bool WaitForWindow() {
    window_ = testsupport::X11Window::WaitFor("^Showreel$", 90s);
    if (!window_) return false;
    // Wine runs the program in the process `wine` was started as.
    EXPECT_EQ(WindowPid(window_->Id()), process_->Pid())
        << "the Showreel window is another program's";
    if (!testsupport::WaitUntil(
            [this] { return (client_ = ClientArea(window_->Id())).has_value(); }, 30s))
      return false;
    input_.MoveTo(window_->Id(), client_->left + kWidth / 2, client_->top + kHeight / 2);
    input_.FocusWindow(window_->Id());
    return true;
  }
  const testsupport::X11Window& Window() const { return window_.value(); }
  // The client area in the window's frame.
  testsupport::Rect Client() const { return client_.value(); }
  // The client area's pixels; empty once the window is gone.
  Screenshot Capture() const {
    const Screenshot frame = window_.value().Capture();
    const testsupport::Rect c = client_.value();
    if (frame.Width() < c.right || frame.Height() < c.bottom) return {};
    std::vector<Pixel> pixels;
    pixels.reserve(static_cast<size_t>(c.right - c.left) * static_cast<size_t>(c.bottom - c.top));
    for (int y = c.top; y < c.bottom; ++y) {
      for (int x = c.left; x < c.right; ++x) pixels.push_back(frame.At(x, y));
    }
    return Screenshot(c.right - c.left, c.bottom - c.top, std::move(pixels));
  }

  void Press(const std::string& key, std::chrono::milliseconds hold = kPressHold) {
    input_.FocusWindow(window_->Id());
    input_.Tap(key, hold);
  }

  template <typename Test>
  testing::AssertionResult WaitForPicture(const std::string& what, Test test) {
    return testsupport::WaitForPicture([this] { return Capture(); }, "showreel.exe", what, test,
                                       60s, 100ms);
  }

  // Holds Escape until the demo ends; its exit code.
  std::optional<int> EndWithEscape() {
    input_.FocusWindow(window_->Id());
    input_.KeyDown("Escape");
    const std::optional<int> code = process_->WaitForExit(30s);
    input_.KeyUp("Escape");
    return code;
  }

  // The mix of the next `seconds`, once the output has written it.
  std::vector<float> Listen(double seconds) {
    const int64_t from = audio_.Frames();
    const int64_t to = from + AudioCapture::FramesIn(seconds);
    testsupport::WaitUntil([&] { return audio_.Frames() >= to; }, 30s);
    return audio_.Mono(from, to);
  }

 private:
  testsupport::TempDir dir_;
  AudioCapture audio_;
  std::unique_ptr<testsupport::ChildProcess> process_;
  pid_t group_ = -1;
  std::optional<testsupport::X11Window> window_;
  std::optional<testsupport::Rect> client_;
  testsupport::XTestInput input_;
};

// The pick ray through the window's middle meets the MD2 figure: the marker
// glows there and the hit triangle is drawn in red around it.
bool Glows(Pixel p) { return p.r > 200 && p.g > 180; }
bool PickShown(const Screenshot& s) {
  constexpr int x = kWidth / 2, y = kHeight / 2;
  const int glowing = s.Count(testsupport::Rect{x - 6, y - 6, x + 7, y + 7}, Glows);
  const int red = s.Count(testsupport::Rect{x - 70, y - 50, x + 70, y + 50},
                          [](Pixel p) { return p.r > 90 && p.r - std::max(p.g, p.b) > 50; });
  return glowing > 13 * 13 / 2 && red >= 15;
}

// Presses space until screen `next` shows (a frame longer than the press
// may miss it, as the demo's rules allow); fails if any other screen comes.
testing::AssertionResult Advance(DemoRun& demo, int next) {
  int seen = -1;
  for (int press = 0; press < 3; ++press) {
    demo.Press("space");
    Screenshot last;
    testsupport::WaitUntil(
        [&] {
          last = demo.Capture();
          seen = last.Empty() ? -1 : ScreenShown(last);
          return seen == next || (seen >= 0 && seen != next - 1);
        },
        10s, 50ms);
    if (seen == next) return testing::AssertionSuccess();
    if (seen != next - 1) {
      return testing::AssertionFailure()
             << "space on screen " << next - 1 << " led to screen " << seen
             << "; picture: " << testsupport::KeepPicture(last, "showreel.exe", "after space");
    }
  }
  return testing::AssertionFailure() << "screen " << next << " never came after 3 presses of space";
}

// The streams a stretch of the mix holds, loud and faint.
struct Heard {
  std::set<std::string> streams, faint;
  std::string Describe() const {
    std::ostringstream text;
    text << "streams {";
    for (const auto& s : streams) text << " " << s;
    text << " }, faint {";
    for (const auto& s : faint) text << " " << s;
    text << " }";
    return text.str();
  }
};

Heard Analyse(const std::vector<float>& mix) {
  Heard heard;
  for (const Tone& tone : kTones) {
    const double a = ToneAmplitude(mix, tone.hz);
    if (a >= kPlaying)
      heard.streams.insert(tone.stream);
    else if (a > kSilent)
      heard.faint.insert(tone.stream);
  }
  return heard;
}

// The window's client area has the demo's size; both ways to end, Escape and
// the close button of the window's frame, end it with exit code 0.
TEST_F(ShowreelWine, WindowHasItsSizeAndEndsWithExitCodeZero) {
  for (const bool closeButton : {false, true}) {
    SCOPED_TRACE(closeButton ? "close button" : "Escape");
    DemoRun demo(dist_, {});
    ASSERT_TRUE(demo.WaitForWindow()) << demo.Stderr();
    const testsupport::Rect area = demo.Client();
    EXPECT_EQ(area.right - area.left, kWidth);
    EXPECT_EQ(area.bottom - area.top, kHeight);
    ASSERT_TRUE(
        demo.WaitForPicture("screen 0", [](const Screenshot& s) { return ScreenShown(s) == 0; }));
    if (closeButton) {
      // Wine's caption: the close button is its rightmost, above the client
      // area, as wide as the caption is high.
      const testsupport::Rect frame = demo.Window().Geometry();
      const int captionMiddle = area.top / 2;
      demo.Input().ClickAt(demo.Window().Id(), frame.right - frame.left - area.left - captionMiddle,
                           captionMiddle);
      EXPECT_EQ(demo.Process().WaitForExit(30s), std::optional<int>(0)) << demo.Stderr();
    } else {
      EXPECT_EQ(demo.EndWithEscape(), std::optional<int>(0)) << demo.Stderr();
    }
  }
}

TEST_F(ShowreelWine, ScreensComeInOrderUnderSpaceEachWithItsSoundsAndTheVoice) {
  DemoRun demo(dist_, {});
  ASSERT_TRUE(demo.WaitForWindow()) << demo.Stderr();
  ASSERT_TRUE(
      demo.WaitForPicture("screen 0", [](const Screenshot& s) { return ScreenShown(s) == 0; }));

  struct Expected {
    int screen;
    std::set<std::string> streams;
  };
  // Each screen stops the stream of the one before it.
  const std::vector<Expected> table = {
      {0, {"start"}}, {1, {"warning"}}, {2, {"menu"}}, {3, {}}, {4, {"thunderstorm"}},
  };
  for (const Expected& e : table) {
    if (e.screen > 0) {
      ASSERT_TRUE(Advance(demo, e.screen));
    }
    if (e.screen == 2) {
      EXPECT_TRUE(
          demo.WaitForPicture("the marker and the hit triangle on the MD2 figure", PickShown));
    }
    demo.Listen(kSettle);
    const Heard heard = Analyse(demo.Listen(kWindow));
    SCOPED_TRACE("screen " + std::to_string(e.screen) + ": " + heard.Describe());
    EXPECT_EQ(heard.streams, e.streams);
    EXPECT_TRUE(heard.faint.empty());

    const std::vector<std::string> speech = demo.SpeechLog();
    if (e.screen < 3) {
      EXPECT_TRUE(speech.empty()) << "the voice is told something before screen 3: "
                                  << speech.front();
    } else if (e.screen == 3) {
      // The phrase, once per frame of screen 3, as an asynchronous XML text.
      ASSERT_FALSE(speech.empty()) << "screen 3 speaks nothing";
      const auto other = std::find_if(speech.begin(), speech.end(),
                                      [](const std::string& line) { return line != kPhraseLine; });
      EXPECT_TRUE(other == speech.end())
          << "the voice was told \"" << *other << "\", not \"" << kPhraseLine << "\"";
    }
  }
  // Screen 4 pauses the voice on every frame and speaks no more.
  ASSERT_TRUE(testsupport::WaitUntil(
      [&] {
        const std::vector<std::string> log = demo.SpeechLog();
        return !log.empty() && log.back() == "Pause";
      },
      10s));
  const std::vector<std::string> speech = demo.SpeechLog();
  const auto firstPause = std::find(speech.begin(), speech.end(), "Pause");
  EXPECT_NE(firstPause, speech.begin()) << "the voice was paused before it spoke";
  EXPECT_TRUE(std::all_of(speech.begin(), firstPause,
                          [](const std::string& l) { return l == kPhraseLine; }));
  EXPECT_TRUE(std::all_of(firstPause, speech.end(), [](const std::string& l) {
    return l == "Pause";
  })) << "the voice was told something after its pause";

  // F4 oinks on any screen; screen 4's thunderstorm goes on meanwhile.
  const int64_t beforeOink = demo.Audio().Frames();
  demo.Press("F4", 400ms);
  demo.Listen(kOinkSeconds);
  const Heard oink =
      Analyse(demo.Audio().Mono(beforeOink, beforeOink + AudioCapture::FramesIn(kOinkSeconds)));
  SCOPED_TRACE("F4 on screen 4: " + oink.Describe());
  EXPECT_EQ(oink.streams, (std::set<std::string>{"oink", "thunderstorm"}));

  EXPECT_EQ(demo.EndWithEscape(), std::optional<int>(0)) << demo.Stderr();
}

TEST_F(ShowreelWine, F4PlaysTheOinkOnTheFirstScreen) {
  DemoRun demo(dist_, {});
  ASSERT_TRUE(demo.WaitForWindow()) << demo.Stderr();
  ASSERT_TRUE(
      demo.WaitForPicture("screen 0", [](const Screenshot& s) { return ScreenShown(s) == 0; }));
  demo.Listen(kSettle);
  EXPECT_EQ(Analyse(demo.Listen(kWindow)).streams, std::set<std::string>{"start"}) << "before F4";
  const int64_t beforeOink = demo.Audio().Frames();
  demo.Press("F4", 400ms);
  demo.Listen(kOinkSeconds);
  const Heard heard =
      Analyse(demo.Audio().Mono(beforeOink, beforeOink + AudioCapture::FramesIn(kOinkSeconds)));
  EXPECT_EQ(heard.streams, (std::set<std::string>{"oink", "start"})) << heard.Describe();
  EXPECT_EQ(demo.EndWithEscape(), std::optional<int>(0)) << demo.Stderr();
}

// A model file cut short is refused before the demo draws anything: exit
// code 1, and a line that names the file.
TEST_F(ShowreelWine, DamagedModelEndsTheDemoWithExitCodeOne) {
  for (const char* model : {"ninja.b3d", "sydney.md2"}) {
    SCOPED_TRACE(model);
    DemoRun::Options options;
    options.cut = {{model, 100}};
    DemoRun demo(dist_, options);
    EXPECT_EQ(demo.Process().WaitForExit(90s), std::optional<int>(1)) << demo.Stderr();
    EXPECT_NE(demo.Stderr().find("cannot load the model \"" + std::string(model) + "\""),
              std::string::npos)
        << demo.Stderr();
  }
}

// Without a sound card Windows' own audio (WASAPI, SDL's first choice) has
// no device, and SDL does not fall back to another output: the demo cannot
// play and ends at once with exit code 1, as without any audio output.
TEST_F(ShowreelWine, NoAudioOutputEndsTheDemoWithExitCodeOne) {
  DemoRun::Options options;
  options.environment = {{"SDL_AUDIODRIVER", "wasapi"}, {"SDL_DISKAUDIOFILE", std::nullopt}};
  DemoRun demo(dist_, options);
  EXPECT_EQ(demo.Process().WaitForExit(90s), std::optional<int>(1)) << demo.Stderr();
  // Before any window: the engine, which logs its version to standard
  // output as it makes its device, never started.
  EXPECT_EQ(demo.Stdout().find("Irrlicht Engine"), std::string::npos) << demo.Stdout();
}

}  // namespace
