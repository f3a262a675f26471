// The real game under X with the keyboard and mouse of the X server (XTEST):
// keys count as held when the physical key is down at the moment of a frame
// step, whatever window has the focus; a message box blocks the game window
// as a modal box does, so input that reaches the window while it is open is
// dropped, and the step after it sees the keys held then. The game's own box
// answers Return, the keypad's Enter, Space, Escape, a click on OK and the
// window manager's close button, shows the game's letters, and lets the
// window timers tick.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "main_run.h"
#include "message_box.h"
#include "platform/Classes.h"
#include "platform/sdl/MessageBoxPainter.h"

// Last: Xlib's macros (None, Bool...) must not meet the headers above.
#include <X11/Xlib.h>

namespace maintest {
namespace {

using testsupport::WaitUntil;
using Clock = std::chrono::steady_clock;

std::string Element(const char* kind, float x, float y, int type) {
  char text[160];
  std::snprintf(text, sizeof text,
                "<%s>\nPosX= \"%.2f\"\nPosY= \"%.2f\"\nType= \"%d.00\"\nRoll= \"0.00\"\n</%s>\n",
                kind, x, y, type, kind);
  return text;
}

// A level of plain asphalt from Y `from` to `to` across the whole view, so
// that nothing in it is white or green and nothing moves.
std::string Street(float from, float to) {
  std::string level;
  for (float y = from; y <= to; y += 1)
    for (float x = -5.5f; x <= 5.5f; x += 1) level += Element("ASFALT", x, y, 1);
  return level;
}

// One grass tile at (x, y): the only green thing in the street.
std::string GrassAt(float x, float y) { return Element("GRASS", x, y, 0); }

bool MostlyGreen(const Screenshot& s, Rect area) {
  const int green = s.Count(area, [](Pixel p) { return p.g > p.r + 25 && p.g > p.b + 25; });
  return green * 2 >= (area.right - area.left) * (area.bottom - area.top);
}

// The street of a game in play: no menu, the score drawn.
bool Playing(const Screenshot& s) { return !MenuShown(s) && CountWhite(s, kScoreArea) >= 15; }

std::string ScorePixels(const Screenshot& s) {
  std::string out;
  for (int y = kScoreArea.top; y < kScoreArea.bottom; ++y)
    for (int x = kScoreArea.left; x < kScoreArea.right; ++x) out += static_cast<char>(s.At(x, y).r);
  return out;
}

// The player's X as the screen shows it while it stands at Y -10 with the
// camera two units above: the centre of the figure's vivid colours in its
// row, against where they lie in the picture. Empty when it is not there.
std::optional<float> PlayerX(const Screenshot& s, const FigureColours& figure) {
  const Rect row = WorldSquare(0, -10, -8, 4);
  double sum = 0;
  int n = 0;
  for (int y = row.top; y < row.bottom; ++y)
    for (int x = 0; x < s.Width(); ++x)
      if (AnyNear(figure.vivid, s.At(x, y))) {
        sum += x + 0.5;
        ++n;
      }
  if (n < 100) return std::nullopt;
  const float centreX = static_cast<float>(sum / n) - (figure.vividCentreX - 0.5f) * 68.8f;
  return (centreX - kWidth / 2.0f) / 68.8f;
}

testing::AssertionResult Dismiss(MainRun& run, unsigned long box) {
  if (!testsupport::PressReturnIn(box))
    return testing::AssertionFailure() << "xdotool could not press Return";
  if (!WaitUntil([&] { return !run.MessageBox().has_value(); }, 15s))
    return testing::AssertionFailure() << "the box stayed";
  return testing::AssertionSuccess();
}

// A connection of the test's own for what XTEST does not do: a window of
// its own, moving another client's window, asking the game to close.
class TestDisplay {
 public:
  TestDisplay() : display_(XOpenDisplay(nullptr)) {}
  ~TestDisplay() {
    if (!display_) return;
    if (window_) XDestroyWindow(display_, window_);
    XCloseDisplay(display_);
  }
  TestDisplay(const TestDisplay&) = delete;
  TestDisplay& operator=(const TestDisplay&) = delete;

  bool Open() const { return display_ != nullptr; }

  // A small window of the test's own at the screen's top-left corner, mapped.
  unsigned long OwnWindow() {
    window_ =
        XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 100, 80, 0, 0, 0xFFFFFF);
    XSelectInput(display_, window_, StructureNotifyMask);
    XMapWindow(display_, window_);
    XEvent event;
    do XWindowEvent(display_, window_, StructureNotifyMask, &event);
    while (event.type != MapNotify);
    return window_;
  }

  unsigned long Focus() {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    return focus;
  }

  void Move(unsigned long window, int x, int y) {
    XMoveWindow(display_, window, x, y);
    XSync(display_, False);
  }

  // Whether the key sends repeated presses while it is held (the server's
  // keyboard setting for that one key; `xset r` does the same).
  void SetRepeat(const char* key, bool on) {
    XKeyboardControl control{};
    control.key = XKeysymToKeycode(display_, XStringToKeysym(key));
    control.auto_repeat_mode = on ? AutoRepeatModeDefault : AutoRepeatModeOff;
    XChangeKeyboardControl(display_, KBKey | KBAutoRepeatMode, &control);
    XSync(display_, False);
  }

  // Where the window lies on the screen.
  Rect Placement(unsigned long window) {
    XWindowAttributes attributes{};
    XGetWindowAttributes(display_, window, &attributes);
    int x = 0, y = 0;
    ::Window child = 0;
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
    return {x, y, x + attributes.width, y + attributes.height};
  }
  int ScreenWidth() const { return DisplayWidth(display_, DefaultScreen(display_)); }
  int ScreenHeight() const { return DisplayHeight(display_, DefaultScreen(display_)); }

  // The window manager's close command (WM_DELETE_WINDOW).
  void AskToClose(unsigned long window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, window, False, NoEventMask, &event);
    XSync(display_, False);
  }

 private:
  Display* display_;
  Window window_ = 0;
};

class MainInputTest : public testing::Test {
 protected:
  void SetUp() override {
    figure_ = ReadFigure(std::string(ASSETS_DIR) + "/Image/alkash.bmp");
    ASSERT_FALSE(figure_.vivid.empty()) << "cannot read the shipped player picture";
  }

  // Starts the game and waits for the menu.
  void ToMenu(MainRun& run) {
    ASSERT_TRUE(run.Input().Available()) << "no XTEST on DISPLAY";
    ASSERT_TRUE(run.WaitForWindow()) << run.Stderr();
    ASSERT_TRUE(run.WaitForPicture("the menu after the splash", MenuShown, 30s));
  }

  // Keys held by a test are let go whatever happens.
  struct HeldKey {
    MainRun& run;
    std::string key;
    HeldKey(MainRun& r, std::string k) : run(r), key(std::move(k)) { run.KeyDown(key); }
    ~HeldKey() { Release(); }
    void Release() {
      if (!key.empty()) run.KeyUp(key);
      key.clear();
    }
  };

  FigureColours figure_;
};

// Up held to the end of level 1 and let go while "Уровень 2" is open: the
// box's five seconds do not move the player, who starts level 2 at Y -10.
TEST_F(MainInputTest, KeyReleasedDuringTheLevelBoxDoesNotMoveThePlayer) {
  MainRun run("1\r\n", {{"level1", Street(-13.5f, 10.5f)}, {"level2", GrassAt(-2.5f, -8)}});
  ToMenu(run);
  run.ClickAt(kStartX, kStartY);
  ASSERT_TRUE(run.WaitForPicture("the street after the start", Playing, 30s));

  HeldKey up(run, "Up");
  const std::optional<unsigned long> box = run.WaitForMessageBox(90s);
  up.Release();
  ASSERT_TRUE(box) << "no level box after walking up: " << MainRun::Keep(run.Capture(), "walked");
  const auto released = Clock::now();
  // The player reads the box for a while.
  std::this_thread::sleep_for(5s);
  ASSERT_TRUE(Dismiss(run, *box));
  const auto closed = Clock::now();

  // Player at Y -10, camera at -8: the grass tile of level 2 at (-2.5, -8)
  // lies at the window's middle height and the figure two units below.
  Screenshot seen;
  const testing::AssertionResult atStart = run.WaitForPicture(
      "level 2 from its start (grass at the middle height, the player below it)",
      [&](const Screenshot& s) {
        return Playing(s) && MostlyGreen(s, WorldSquare(-2.5f, -8, -8, 8)) &&
               PlayerX(s, figure_).has_value();
      },
      15s, &seen);
  ASSERT_TRUE(atStart) << "released " << std::chrono::duration<double>(closed - released).count()
                       << " s before the box closed";
  EXPECT_FALSE(run.MessageBox().has_value()) << "level 3 came at once: level 2 was skipped";

  TestDisplay x;
  ASSERT_TRUE(x.Open());
  run.Window().RequestClose();
  const std::optional<int> exitCode = run.Process().WaitForExit(30s);
  ASSERT_TRUE(exitCode.has_value()) << "the game did not end on the close command";
  EXPECT_EQ(*exitCode, 0) << run.Stderr();
  EXPECT_EQ(run.Dir().ReadFile("Save"), "2\r\n") << "level 2 was skipped";
}

// An Escape tap answers the intro box, and the game's key poll after the box
// does not see it: the game goes on in the street, not back to the menu.
TEST_F(MainInputTest, EscapeTapAnswersTheIntroBoxAndIsNotSeenAfterIt) {
  MainRun run("4\r\n", {{"level4", Street(-13.5f, -2.5f)}});
  ToMenu(run);
  run.ClickAt(kStartX, kStartY);
  const std::optional<unsigned long> box = run.WaitForMessageBox(30s);
  ASSERT_TRUE(box) << "no intro box";
  ASSERT_TRUE(run.Input().Tap("Escape", 60ms));
  ASSERT_TRUE(WaitUntil([&] { return !run.MessageBox().has_value(); }, 15s))
      << "Escape did not close the box";

  Screenshot first;
  ASSERT_TRUE(run.WaitForPicture("the street after the intro", Playing, 15s, &first))
      << "the tap made during the box sent the game to the menu";
  // Steps go on in play: the score keeps changing and the menu never comes.
  const std::string firstScore = ScorePixels(first);
  EXPECT_TRUE(run.WaitForPicture(
      "the score changing in the street",
      [&](const Screenshot& s) { return Playing(s) && ScorePixels(s) != firstScore; }, 15s))
      << "the tap made during the box sent the game to the menu";
}

// Right held down through the intro box: the first step after it covers the
// whole time the box was open, and the key is still held then, so the player
// walks right by that time. The key does not repeat: held is held, whether
// or not the keyboard keeps sending presses.
TEST_F(MainInputTest, KeyHeldThroughTheIntroBoxMovesThePlayerByTheBoxsTime) {
  MainRun run("4\r\n", {{"level4", Street(-13.5f, -2.5f)}});
  ToMenu(run);
  TestDisplay x11;
  ASSERT_TRUE(x11.Open());
  x11.SetRepeat("Right", false);
  struct RepeatAgain {
    TestDisplay& x11;
    ~RepeatAgain() { x11.SetRepeat("Right", true); }
  } repeatAgain{x11};
  HeldKey right(run, "Right");
  const auto pressed = Clock::now();
  run.ClickAt(kStartX, kStartY);
  const std::optional<unsigned long> box = run.WaitForMessageBox(30s);
  ASSERT_TRUE(box) << "no intro box";
  const auto boxSeen = Clock::now();
  // As a window manager does, the box gets the focus while it is open and
  // the game window gets it back afterwards.
  run.Input().FocusWindow(*box);
  std::this_thread::sleep_for(2500ms);  // the box stays open this long at least
  const auto dismissed = Clock::now();
  ASSERT_TRUE(Dismiss(run, *box));
  run.Input().FocusWindow(run.Window().Id());
  ASSERT_TRUE(run.WaitForPicture("the street after the intro", Playing, 15s));
  right.Release();
  const auto released = Clock::now();

  const double boxOpen = std::chrono::duration<double>(dismissed - boxSeen).count();
  const double held = std::chrono::duration<double>(released - pressed).count();
  // The key moves the player at 1 unit per second from X 0.5; once it is let
  // go the picture stands still.
  std::optional<float> x;
  Screenshot still;
  ASSERT_TRUE(run.WaitForPicture(
      "the player standing still after Right was let go",
      [&](const Screenshot& s) {
        const std::optional<float> now = PlayerX(s, figure_);
        const bool same = now && x && std::fabs(*now - *x) < 0.02f;
        x = now;
        return same;
      },
      15s, &still));
  EXPECT_GE(*x, 0.5f + boxOpen - 0.3f)
      << "the box's " << boxOpen
      << " s did not move the player: " << MainRun::Keep(still, "after the intro");
  EXPECT_LE(*x, 0.5f + held + 0.3f)
      << "held " << held << " s in all: " << MainRun::Keep(still, "after the intro");
}

// Keys are the keyboard's, not the focused window's: with a window of the
// test's own focused, Right still walks the player.
TEST_F(MainInputTest, KeysAreSeenWhileAnotherWindowHasTheFocus) {
  MainRun run("1\r\n", {{"level1", Street(-13.5f, -2.5f)}});
  ToMenu(run);
  run.ClickAt(kStartX, kStartY);
  Screenshot start;
  ASSERT_TRUE(run.WaitForPicture(
      "the player in the street",
      [&](const Screenshot& s) { return Playing(s) && PlayerX(s, figure_); }, 30s, &start));
  const float startX = *PlayerX(start, figure_);

  TestDisplay x;
  ASSERT_TRUE(x.Open());
  const unsigned long own = x.OwnWindow();
  run.Input().FocusWindow(own);
  ASSERT_EQ(x.Focus(), own);

  HeldKey right(run, "Right");
  EXPECT_TRUE(run.WaitForPicture(
      "the player walking right",
      [&](const Screenshot& s) {
        const std::optional<float> now = PlayerX(s, figure_);
        return now && *now >= startX + 1.0f;
      },
      20s))
      << "Right held while another window had the focus was not seen";
  right.Release();
  EXPECT_EQ(x.Focus(), own) << "the game took the focus back";
}

// A click on the start button while an error box is open is not kept for
// after it: the start that would fail with a second box never happens.
TEST_F(MainInputTest, ClickOnStartDuringAnErrorBoxDoesNothingAfterIt) {
  // Level 7 does not exist: a start would raise at once.
  MainRun run("7\r\n", {}, {"Image"});
  ToMenu(run);
  // The buttons' normal picture goes: the next mouse move raises.
  const std::string picture = run.Dir().File("Image/gui/button.bmp");
  std::filesystem::rename(picture, picture + ".away");
  run.Input().MoveTo(run.Window().Id(), 30, 30);
  run.Input().MoveTo(run.Window().Id(), 20, 20);
  const std::optional<unsigned long> box = run.WaitForMessageBox(30s);
  ASSERT_TRUE(box) << "no error box for the missing picture";

  // The picture is back, the box is put aside, and the start button pressed.
  std::filesystem::rename(picture + ".away", picture);
  TestDisplay x;
  ASSERT_TRUE(x.Open());
  x.Move(*box, 0, 700);
  run.ClickAt(kStartX, kStartY);
  // Keys that do not answer a box, on the game window: nothing at all.
  run.Input().FocusWindow(run.Window().Id());
  ASSERT_TRUE(run.Input().Tap("Left", 60ms));
  ASSERT_TRUE(run.Input().Tap("Up", 60ms));
  ASSERT_TRUE(run.MessageBox().has_value());
  ASSERT_TRUE(Dismiss(run, *box));

  // Whatever the game does next comes before the close command: a start
  // would stop it in a second box, "level7" not found.
  run.Window().RequestClose();
  std::optional<unsigned long> second;
  ASSERT_TRUE(WaitUntil(
      [&] {
        second = run.MessageBox();
        return second.has_value() || !run.Process().Running();
      },
      30s))
      << "the game neither ended nor showed a box";
  EXPECT_FALSE(second.has_value())
      << "the click made during the box started a game: "
      << MainRun::Keep(testsupport::CaptureWindow(*second), "second box");
  const std::optional<int> exitCode = run.Process().WaitForExit(second ? 1s : 30s);
  ASSERT_TRUE(exitCode.has_value());
  EXPECT_EQ(*exitCode, 0) << run.Stderr();
  EXPECT_EQ(run.Dir().ReadFile("Save"), "7\r\n");
}

// ---------------------------------------------------------------- the game's own box

using platform::TMessageBoxLayout;
using platform::TMessageBoxPainter;
using platform::TMessageKind;

// The box's pixels against the game's own painting of the same box (the same
// code and font files): they match to the pixel.
testing::AssertionResult LooksAsPainted(const Screenshot& seen,
                                        const platform::TBoxPixels& painted) {
  if (seen.Width() != painted.width || seen.Height() != painted.height)
    return testing::AssertionFailure() << "the box is " << seen.Width() << " x " << seen.Height()
                                       << ", painted " << painted.width << " x " << painted.height;
  int differ = 0;
  for (int y = 0; y < painted.height; ++y)
    for (int x = 0; x < painted.width; ++x) {
      const uint32_t p = painted.At(x, y);
      const Pixel want{static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8),
                       static_cast<uint8_t>(p)};
      if (!testsupport::Near(seen.At(x, y), want, 2)) ++differ;
    }
  if (differ == 0) return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << differ << " pixels differ from the painting: " << MainRun::Keep(seen, "box");
}

// Waits until the box shows the painting (it may still be drawing its first
// picture when it is found).
testing::AssertionResult ShowsAsPainted(unsigned long box, const platform::TBoxPixels& painted) {
  testing::AssertionResult last = testing::AssertionFailure() << "never captured";
  WaitUntil(
      [&] {
        last = LooksAsPainted(testsupport::CaptureWindow(box), painted);
        return static_cast<bool>(last);
      },
      10s, 50ms);
  return last;
}

// The dark pixels (ink) inside a rectangle of a painting.
int Ink(const platform::TBoxPixels& painted, const platform::TBoxRect& r) {
  int n = 0;
  for (int y = r.y; y < r.y + r.height; ++y)
    for (int x = r.x; x < r.x + r.width; ++x)
      if ((painted.At(x, y) & 0xFF) < 128) ++n;
  return n;
}

// Return tapped while Right is held answers the level box; the key poll
// then finds Right held, so the player walks right until it is let go, and
// no further.
TEST_F(MainInputTest, ReturnTapWithRightHeldAnswersTheLevelBox) {
  MainRun run("1\r\n", {{"level1", Street(-13.5f, 10.5f)}, {"level2", Street(-13.5f, 10.5f)}});
  ToMenu(run);
  TestDisplay x;
  ASSERT_TRUE(x.Open());
  run.ClickAt(kStartX, kStartY);
  ASSERT_TRUE(run.WaitForPicture("the street after the start", Playing, 30s));

  HeldKey up(run, "Up");
  const std::optional<unsigned long> box = run.WaitForMessageBox(90s);
  HeldKey right(run, "Right");
  up.Release();
  ASSERT_TRUE(box) << "no level box after walking up: " << MainRun::Keep(run.Capture(), "walked");

  // "Уровень 2" in the game's own letters, Cyrillic included.
  TMessageBoxPainter painter;
  const std::string text = platform::Utf8ToAnsi("Уровень 2");
  const TMessageBoxLayout layout =
      painter.Layout("main", text, TMessageKind::Information, x.ScreenWidth(), x.ScreenHeight());
  const platform::TBoxPixels painted = painter.Paint(layout, platform::TButtonLook::Normal);
  ASSERT_GE(painter.TextWidth(text), 5 * painter.TextWidth("2"))
      << "the font lacks the Cyrillic letters";
  ASSERT_GE(Ink(painted, layout.text), 100);
  EXPECT_TRUE(ShowsAsPainted(*box, painted));
  const Rect at = x.Placement(*box), game = x.Placement(run.Window().Id());
  EXPECT_NEAR((at.left + at.right) / 2, (game.left + game.right) / 2, 1)
      << "not centred over the game window";
  EXPECT_NEAR((at.top + at.bottom) / 2, (game.top + game.bottom) / 2, 1)
      << "not centred over the game window";

  ASSERT_TRUE(run.Input().Tap("Return", 60ms));
  ASSERT_TRUE(WaitUntil([&] { return !run.MessageBox().has_value(); }, 15s))
      << "Return with Right held did not answer the box";

  Screenshot seen;
  ASSERT_TRUE(run.WaitForPicture(
      "the player walking right in level 2",
      [&](const Screenshot& s) {
        const std::optional<float> now = PlayerX(s, figure_);
        return Playing(s) && now && *now >= 1.5f;
      },
      20s, &seen));
  right.Release();
  // Still once let go: two pictures in a row agree, and it stays there
  // while the score goes on changing.
  std::optional<float> stopped;
  ASSERT_TRUE(run.WaitForPicture(
      "the player standing after Right was let go",
      [&](const Screenshot& s) {
        const std::optional<float> now = PlayerX(s, figure_);
        const bool same = now && stopped && std::fabs(*now - *stopped) < 0.02f;
        stopped = now;
        return same;
      },
      15s, &seen));
  for (int i = 0; i < 3; ++i) {
    const std::string score = ScorePixels(seen);
    ASSERT_TRUE(run.WaitForPicture(
        "the score changing", [&](const Screenshot& s) { return ScorePixels(s) != score; }, 15s,
        &seen));
  }
  const std::optional<float> later = PlayerX(seen, figure_);
  ASSERT_TRUE(later.has_value());
  EXPECT_NEAR(*later, *stopped, 0.02f)
      << "the player moved with Right let go: " << MainRun::Keep(seen, "later");

  x.AskToClose(run.Window().Id());
  const std::optional<int> exitCode = run.Process().WaitForExit(30s);
  ASSERT_TRUE(exitCode.has_value());
  EXPECT_EQ(*exitCode, 0) << run.Stderr();
}

// Each way of answering a box closes it, and only it: the game goes on.
struct BoxAnswer {
  const char* name;
  enum { Key, ClickOk, CloseButton } how;
  const char* key;
};

class BoxAnswerTest : public testing::TestWithParam<BoxAnswer> {};

TEST_P(BoxAnswerTest, AnswerClosesTheStartUpErrorBox) {
  const BoxAnswer& answer = GetParam();
  MainRun run("x\r\n");
  ASSERT_TRUE(run.Input().Available()) << "no XTEST on DISPLAY";
  ASSERT_TRUE(run.WaitForWindow()) << run.Stderr();
  const std::optional<unsigned long> box = run.WaitForMessageBox(20s);
  ASSERT_TRUE(box) << "no error box; standard error: " << run.Stderr();
  TestDisplay x;
  ASSERT_TRUE(x.Open());
  switch (answer.how) {
    case BoxAnswer::Key:
      ASSERT_TRUE(run.Input().Tap(answer.key, 60ms));
      break;
    case BoxAnswer::ClickOk: {
      TMessageBoxPainter painter;
      const TMessageBoxLayout layout = painter.Layout(
          "main", "Invalid numeric input.", TMessageKind::Error, x.ScreenWidth(), x.ScreenHeight());
      ASSERT_TRUE(ShowsAsPainted(*box, painter.Paint(layout, platform::TButtonLook::Normal)));
      ASSERT_TRUE(run.Input().ClickAt(*box, layout.button.x + layout.button.width / 2,
                                      layout.button.y + layout.button.height / 2));
      break;
    }
    case BoxAnswer::CloseButton:
      x.AskToClose(*box);
      break;
  }
  ASSERT_TRUE(WaitUntil([&] { return !run.MessageBox().has_value(); }, 15s)) << "the box stayed";
  EXPECT_TRUE(run.Process().Running()) << run.Stderr();
  x.AskToClose(run.Window().Id());
  const std::optional<int> exitCode = run.Process().WaitForExit(30s);
  ASSERT_TRUE(exitCode.has_value()) << "the game did not end on the close command";
  EXPECT_EQ(*exitCode, 0) << run.Stderr();
  EXPECT_EQ(run.Stderr(), "main: Invalid numeric input.\n");
}

INSTANTIATE_TEST_SUITE_P(Ways, BoxAnswerTest,
                         testing::Values(BoxAnswer{"Return", BoxAnswer::Key, "Return"},
                                         BoxAnswer{"KeypadEnter", BoxAnswer::Key, "KP_Enter"},
                                         BoxAnswer{"Space", BoxAnswer::Key, "space"},
                                         BoxAnswer{"Escape", BoxAnswer::Key, "Escape"},
                                         BoxAnswer{"ClickOnOk", BoxAnswer::ClickOk, nullptr},
                                         BoxAnswer{"CloseButton", BoxAnswer::CloseButton, nullptr}),
                         [](const testing::TestParamInfo<BoxAnswer>& info) {
                           return std::string(info.param.name);
                         });

// A signal to end the program (SIGTERM, as the launcher passes it on) is
// not held up by an open box: the box gives way and the game ends.
TEST(MainBoxSignalTest, SignalToEndClosesTheBoxAndEndsTheGame) {
  MainRun run("x\r\n");
  ASSERT_TRUE(run.WaitForWindow()) << run.Stderr();
  const std::optional<unsigned long> box = run.WaitForMessageBox(20s);
  ASSERT_TRUE(box) << "no error box; standard error: " << run.Stderr();
  ASSERT_EQ(::kill(run.Process().Pid(), SIGTERM), 0);
  const std::optional<int> exitCode = run.Process().WaitForExit(30s);
  ASSERT_TRUE(exitCode.has_value()) << "the game did not end with its box open";
  EXPECT_EQ(*exitCode, 0) << run.Stderr();
  EXPECT_EQ(run.Stderr(), "main: Invalid numeric input.\n");
}

// The window timers tick while a box is open: the splash goes at its third
// tick behind the error box shown at start-up, while the box stays.
TEST_F(MainInputTest, SplashTimerTicksWhileTheStartUpErrorBoxIsOpen) {
  MainRun run("x\r\n");
  ASSERT_TRUE(run.WaitForWindow()) << run.Stderr();
  const auto windowSeen = Clock::now();
  const std::optional<unsigned long> box = run.WaitForMessageBox(20s);
  ASSERT_TRUE(box) << "no error box; standard error: " << run.Stderr();
  // Without a manager the viewer shows its light grey once the dark splash
  // is gone; the box lies in the middle, this corner is clear of it.
  const Rect corner{10, 10, 160, 100};
  auto splashGone = [&](const Screenshot& s) {
    const int light =
        s.Count(corner, [](Pixel p) { return p.r >= 200 && p.g >= 200 && p.b >= 200; });
    return light * 20 >= (corner.right - corner.left) * (corner.bottom - corner.top) * 19;
  };
  ASSERT_TRUE(run.WaitForPicture("the splash gone behind the open box", splashGone, 20s))
      << "the splash timer stood still while the box was open";
  const auto gone = Clock::now();
  EXPECT_TRUE(run.MessageBox().has_value()) << "the box closed by itself";
  EXPECT_GE(gone - windowSeen, 2s) << "the splash went too early";
  ASSERT_TRUE(run.Input().Tap("Escape", 60ms));
  ASSERT_TRUE(WaitUntil([&] { return !run.MessageBox().has_value(); }, 15s)) << "the box stayed";
}

// A message too long for one line wraps to a readable width, and a word
// longer than that line is broken; the box stays on the screen.
TEST_F(MainInputTest, LongMessageWrapsInsideTheScreen) {
  std::string value;
  for (int i = 0; i < 12; ++i) value += "Очень длинное сообщение об ошибке ";
  for (int i = 0; i < 150; ++i) value += "Ж";
  const std::string level = "<GRASS>\nPosX= \"" + platform::Utf8ToAnsi(value) +
                            "\"\nPosY= \"0.00\"\nType= \"0.00\"\n</GRASS>\n";
  MainRun run("1\r\n", {{"level1", level}});
  ToMenu(run);
  TestDisplay x;
  ASSERT_TRUE(x.Open());
  run.ClickAt(kStartX, kStartY);
  const std::optional<unsigned long> box = run.WaitForMessageBox(30s);
  ASSERT_TRUE(box) << "no error box; standard error: " << run.Stderr();

  // The message as the box has it: the one line on standard error, written
  // before the box opened.
  const std::string echo = run.Stderr();
  const size_t from = echo.find("main: "), to = echo.find('\n', from);
  ASSERT_NE(to, std::string::npos) << echo;
  const std::string message = platform::Utf8ToAnsi(echo.substr(from + 6, to - from - 6));
  ASSERT_NE(message.find(platform::Utf8ToAnsi("ЖЖЖЖ")), std::string::npos) << echo;

  TMessageBoxPainter painter;
  const TMessageBoxLayout layout =
      painter.Layout("main", message, TMessageKind::Error, x.ScreenWidth(), x.ScreenHeight());
  EXPECT_GE(layout.lines.size(), 6u);
  EXPECT_EQ(layout.shownLines, static_cast<int>(layout.lines.size()));
  for (const std::string& line : layout.lines)
    EXPECT_LE(painter.TextWidth(line), layout.text.width);
  EXPECT_TRUE(ShowsAsPainted(*box, painter.Paint(layout, platform::TButtonLook::Normal)));
  const Rect at = x.Placement(*box);
  EXPECT_GE(at.left, 0);
  EXPECT_GE(at.top, 0);
  EXPECT_LE(at.right, x.ScreenWidth());
  EXPECT_LE(at.bottom, x.ScreenHeight());
  EXPECT_LE(at.right - at.left, x.ScreenWidth() / 2) << "no readable width";

  ASSERT_TRUE(run.Input().Tap("Return", 60ms));
  ASSERT_TRUE(WaitUntil([&] { return !run.MessageBox().has_value(); }, 15s)) << "the box stayed";
}

}  // namespace
}  // namespace maintest
