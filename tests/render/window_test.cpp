// The game window and its input: geometry, events, key polling.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <regex>

#include "platform/Errors.h"
#include "process.h"
#include <ostream>

#include "render_fixture.h"

namespace rendertest {
namespace {

using namespace platform;

int Field(const std::string& text, const std::string& name) {
  std::smatch m;
  if (!std::regex_search(text, m, std::regex(name + R"(:\s*(-?\d+))"))) return -1;
  return std::stoi(m[1]);
}

TEST_F(RenderTest, WindowIsBorderless688x446At192_114) {
  ASSERT_NE(Backend().NativeWindowId(), 0u);
  EXPECT_TRUE(SDL_GetWindowFlags(Backend().Window()) & SDL_WINDOW_BORDERLESS);
  // What the X server says, not what SDL believes.
  testsupport::CommandResult result =
      testsupport::RunCommand({"xwininfo", "-id", std::to_string(Backend().NativeWindowId())});
  ASSERT_EQ(result.exitCode, 0);
  const std::string& info = result.output;
  EXPECT_EQ(Field(info, "Absolute upper-left X"), 192) << info;
  EXPECT_EQ(Field(info, "Absolute upper-left Y"), 114) << info;
  EXPECT_EQ(Field(info, "Width"), 688) << info;
  EXPECT_EQ(Field(info, "Height"), 446) << info;
  EXPECT_EQ(Field(info, "Border width"), 0) << info;
}

// Leaves whatever the X server queued (focus, pointer) behind.
void Drain(TSdlBackend& backend) {
  TInputEvent e;
  for (int i = 0; i < 1000 && backend.PollEvent(e);) ++i;
}

// Waits for the event the test pushed among whatever else arrives.
bool Receive(TSdlBackend& backend, TInputEvent& out, int x, int y) {
  for (int i = 0; i < 1000; ++i) {
    if (!backend.PollEvent(out)) return false;
    if (out.type == TInputEvent::Mouse && out.x == x && out.y == y) return true;
  }
  return false;
}

struct MouseCase {
  const char* name;
  Uint32 type;
  Uint8 button;
  TMouseAction action;
  TMouseButton expected;
};
void PrintTo(const MouseCase& c, std::ostream* os) { *os << c.name; }

class MouseEventTest : public RenderTest, public testing::WithParamInterface<MouseCase> {};

TEST_P(MouseEventTest, SdlMouseEventsBecomeViewerEvents) {
  const MouseCase& c = GetParam();
  Drain(Backend());
  SDL_Event e{};
  e.type = c.type;
  if (c.type == SDL_MOUSEMOTION) {
    e.motion.windowID = SDL_GetWindowID(Backend().Window());
    e.motion.x = 123;
    e.motion.y = 45;
  } else {
    e.button.windowID = SDL_GetWindowID(Backend().Window());
    e.button.button = c.button;
    e.button.state = c.type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = 123;
    e.button.y = 45;
  }
  ASSERT_EQ(SDL_PushEvent(&e), 1);
  TInputEvent got;
  ASSERT_TRUE(Receive(Backend(), got, 123, 45));
  EXPECT_EQ(got.action, c.action);
  if (c.type != SDL_MOUSEMOTION) {
    EXPECT_EQ(got.button, c.expected);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, MouseEventTest,
    testing::Values(MouseCase{"LeftDown", SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, TMouseAction::Down, mbLeft},
                    MouseCase{"RightUp", SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, TMouseAction::Up, mbRight},
                    MouseCase{"MiddleDown", SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, TMouseAction::Down, mbMiddle},
                    MouseCase{"ExtraDown", SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1, TMouseAction::Down, mbMiddle},
                    MouseCase{"Move", SDL_MOUSEMOTION, 0, TMouseAction::Move, mbLeft}),
    [](const testing::TestParamInfo<MouseCase>& info) { return std::string(info.param.name); });

TEST_F(RenderTest, QuitBecomesCloseRequest) {
  Drain(Backend());
  SDL_Event e{};
  e.type = SDL_QUIT;
  ASSERT_EQ(SDL_PushEvent(&e), 1);
  TInputEvent got;
  bool closed = false;
  for (int i = 0; i < 1000 && !closed && Backend().PollEvent(got); ++i) closed = got.type == TInputEvent::CloseRequest;
  EXPECT_TRUE(closed);
}

// Waiting takes an event off SDL's queue; it must still be delivered.
TEST_F(RenderTest, WaitEventKeepsTheEventItWokeFor) {
  Drain(Backend());
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = SDL_PRESSED;
  e.button.x = 7;
  e.button.y = 8;
  ASSERT_EQ(SDL_PushEvent(&e), 1);
  Backend().WaitEvent(10);
  TInputEvent got;
  ASSERT_TRUE(Receive(Backend(), got, 7, 8));
  EXPECT_EQ(got.action, TMouseAction::Down);
}

struct KeyCase {
  const char* name;
  SDL_Scancode scancode;
  int virtualKey;
};
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class KeyLatchTest : public RenderTest, public testing::WithParamInterface<KeyCase> {};

// A pushed key-down leaves the keyboard state untouched, like a tap that was
// over before the poll: the key still reads as down for one pass.
TEST_P(KeyLatchTest, TapReadsAsDownUntilTheEndOfThePass) {
  const KeyCase& c = GetParam();
  RenderForm form;
  Drain(Backend());
  Frame(form);
  ASSERT_FALSE(Backend().IsKeyDown(c.virtualKey));
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.state = SDL_PRESSED;
  e.key.keysym.scancode = c.scancode;
  ASSERT_EQ(SDL_PushEvent(&e), 1);
  Drain(Backend());
  EXPECT_TRUE(Backend().IsKeyDown(c.virtualKey));
  EXPECT_TRUE(Backend().IsKeyDown(c.virtualKey)) << "a second poll in the same pass";
  Frame(form);
  EXPECT_FALSE(Backend().IsKeyDown(c.virtualKey)) << "the next pass";
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyLatchTest,
                         testing::Values(KeyCase{"Escape", SDL_SCANCODE_ESCAPE, VK_ESCAPE},
                                         KeyCase{"Left", SDL_SCANCODE_LEFT, VK_LEFT},
                                         KeyCase{"Up", SDL_SCANCODE_UP, VK_UP},
                                         KeyCase{"Right", SDL_SCANCODE_RIGHT, VK_RIGHT},
                                         KeyCase{"Down", SDL_SCANCODE_DOWN, VK_DOWN},
                                         KeyCase{"Space", SDL_SCANCODE_SPACE, VK_SPACE},
                                         KeyCase{"LetterQ", SDL_SCANCODE_Q, 'Q'},
                                         KeyCase{"Digit0", SDL_SCANCODE_0, '0'},
                                         KeyCase{"Digit7", SDL_SCANCODE_7, '7'},
                                         KeyCase{"RightShiftAsShift", SDL_SCANCODE_RSHIFT, 0x10}),
                         [](const testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

// Without a display the back end refuses to start rather than drawing into
// SDL's invisible offscreen driver. Checked in a fresh process, since SDL is
// already running in this one.
TEST(NoDisplay, BackendRefusesToStart) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("SDL_VIDEODRIVER");
        try {
          TSdlBackend backend;
        } catch (const platform::Exception& error) {
          std::fprintf(stderr, "%s\n", error.what());
          std::exit(3);
        }
        std::exit(0);
      },
      testing::ExitedWithCode(3), "no display");
}

}  // namespace
}  // namespace rendertest
