// The game window and its input: geometry, events, key polling.
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <regex>
#include <thread>
#include <vector>

#include "message_box.h"
#include "platform/Errors.h"
#include "process.h"
#include "render_fixture.h"
#include "wait.h"
#include "xtest_input.h"

// Last: Xlib's macros (None, Success...) must not meet the headers above.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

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
    testing::Values(
        MouseCase{"LeftDown", SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, TMouseAction::Down, mbLeft},
        MouseCase{"RightUp", SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, TMouseAction::Up, mbRight},
        MouseCase{"MiddleDown", SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, TMouseAction::Down,
                  mbMiddle},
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
  for (int i = 0; i < 1000 && !closed && Backend().PollEvent(got); ++i)
    closed = got.type == TInputEvent::CloseRequest;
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

// A key event that SDL saw but the keyboard never had, like a tap that was
// over before the poll: a poll reads the keyboard, not the events, so the key
// is up.
struct EventCase {
  const char* name;
  SDL_Scancode scancode;
  int virtualKey;
};
void PrintTo(const EventCase& c, std::ostream* os) { *os << c.name; }

class KeyEventTest : public RenderTest, public testing::WithParamInterface<EventCase> {};

TEST_P(KeyEventTest, KeyEventWithoutAPhysicalPressIsNotSeen) {
  const EventCase& c = GetParam();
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
  EXPECT_FALSE(Backend().IsKeyDown(c.virtualKey)) << "in the pass that delivered the event";
  Frame(form);
  EXPECT_FALSE(Backend().IsKeyDown(c.virtualKey)) << "in the next pass";
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyEventTest,
                         testing::Values(EventCase{"Escape", SDL_SCANCODE_ESCAPE, VK_ESCAPE},
                                         EventCase{"Up", SDL_SCANCODE_UP, VK_UP},
                                         EventCase{"Right", SDL_SCANCODE_RIGHT, VK_RIGHT},
                                         EventCase{"LetterQ", SDL_SCANCODE_Q, 'Q'}),
                         [](const testing::TestParamInfo<EventCase>& info) {
                           return std::string(info.param.name);
                         });

// The X server's own keyboard, through XTEST: a key reads as down from the
// moment it is pressed to the moment it is let go, with no pass of the
// message loop in between (nothing waits in a queue).
struct PhysicalCase {
  const char* name;
  const char* key;  // X key name
  int virtualKey;
};
void PrintTo(const PhysicalCase& c, std::ostream* os) { *os << c.name; }

class PhysicalKeyTest : public RenderTest, public testing::WithParamInterface<PhysicalCase> {};

TEST_P(PhysicalKeyTest, DownExactlyWhileThePhysicalKeyIsDown) {
  const PhysicalCase& c = GetParam();
  testsupport::XTestInput input;
  ASSERT_TRUE(input.Available());
  ASSERT_FALSE(Backend().IsKeyDown(c.virtualKey));
  ASSERT_TRUE(input.KeyDown(c.key));
  EXPECT_TRUE(Backend().IsKeyDown(c.virtualKey));
  EXPECT_TRUE(Backend().IsKeyDown(c.virtualKey)) << "a second poll";
  ASSERT_TRUE(input.KeyUp(c.key));
  EXPECT_FALSE(Backend().IsKeyDown(c.virtualKey)) << "after the release";
}

INSTANTIATE_TEST_SUITE_P(
    Keys, PhysicalKeyTest,
    testing::Values(PhysicalCase{"Escape", "Escape", VK_ESCAPE},
                    PhysicalCase{"Left", "Left", VK_LEFT}, PhysicalCase{"Up", "Up", VK_UP},
                    PhysicalCase{"Right", "Right", VK_RIGHT}, PhysicalCase{"Down", "Down", VK_DOWN},
                    PhysicalCase{"Space", "space", VK_SPACE}, PhysicalCase{"LetterQ", "q", 'Q'},
                    PhysicalCase{"Digit0", "0", '0'}, PhysicalCase{"Digit7", "7", '7'},
                    PhysicalCase{"F4", "F4", 0x73},
                    PhysicalCase{"RightShiftAsShift", "Shift_R", 0x10},
                    PhysicalCase{"RightShiftItself", "Shift_R", 0xA1},
                    PhysicalCase{"LeftControlAsControl", "Control_L", 0x11},
                    PhysicalCase{"KeypadEnterAsReturn", "KP_Enter", 0x0D}),
    [](const testing::TestParamInfo<PhysicalCase>& info) { return std::string(info.param.name); });

// A key is not another key: Up held is not Down, Escape held is not Up.
TEST_F(RenderTest, OnlyTheHeldKeyReadsDown) {
  testsupport::XTestInput input;
  ASSERT_TRUE(input.Available());
  ASSERT_TRUE(input.KeyDown("Up"));
  const bool up = Backend().IsKeyDown(VK_UP), down = Backend().IsKeyDown(VK_DOWN),
             escape = Backend().IsKeyDown(VK_ESCAPE), numpad8 = Backend().IsKeyDown(0x68);
  ASSERT_TRUE(input.KeyUp("Up"));
  EXPECT_TRUE(up);
  EXPECT_FALSE(down);
  EXPECT_FALSE(escape);
  EXPECT_FALSE(numpad8);
  EXPECT_FALSE(Backend().IsKeyDown(0x07)) << "a code without a key";
}

// Num Lock's state from the server (a locked modifier).
bool NumLockOn(Display* display) {
  XkbStateRec state;
  if (XkbGetState(display, XkbUseCoreKbd, &state) != Success) return false;
  return (state.locked_mods & XkbKeysymToModifiers(display, XK_Num_Lock)) != 0;
}

// The keypad's 8 is the Up arrow with Num Lock off and the digit 8 with it on.
TEST_F(RenderTest, KeypadArrowIsAnArrowOnlyWithNumLockOff) {
  testsupport::XTestInput input;
  ASSERT_TRUE(input.Available());
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  const bool numLockAtStart = NumLockOn(display);
  struct Reading {
    bool up, numpad8;
  };
  auto readWithNumLock = [&](bool on) {
    if (NumLockOn(display) != on) input.Tap("Num_Lock", std::chrono::milliseconds(20));
    EXPECT_EQ(NumLockOn(display), on) << "could not switch Num Lock";
    input.KeyDown("KP_Up");
    Reading reading{Backend().IsKeyDown(VK_UP), Backend().IsKeyDown(0x68)};
    input.KeyUp("KP_Up");
    return reading;
  };
  const Reading off = readWithNumLock(false), on = readWithNumLock(true);
  if (NumLockOn(display) != numLockAtStart) input.Tap("Num_Lock", std::chrono::milliseconds(20));
  XCloseDisplay(display);
  EXPECT_TRUE(off.up);
  EXPECT_FALSE(off.numpad8);
  EXPECT_FALSE(on.up);
  EXPECT_TRUE(on.numpad8);
}

// The focus on a window of another client changes nothing.
TEST_F(RenderTest, KeysAreReadWhileAnotherWindowHasTheFocus) {
  testsupport::XTestInput input;
  ASSERT_TRUE(input.Available());
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  const Window own =
      XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 50, 50, 0, 0, 0);
  XSelectInput(display, own, StructureNotifyMask);
  XMapWindow(display, own);
  XEvent event;
  do XWindowEvent(display, own, StructureNotifyMask, &event);
  while (event.type != MapNotify);
  input.FocusWindow(own);
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(display, &focus, &revert);

  input.KeyDown("Right");
  const bool right = Backend().IsKeyDown(VK_RIGHT);
  input.KeyUp("Right");
  XDestroyWindow(display, own);
  XCloseDisplay(display);
  ASSERT_EQ(focus, own);
  EXPECT_TRUE(right);
}

// A mapped top-level window whose title is `title`; 0 when there is none.
Window TopLevelTitled(Display* display, const char* title) {
  Window root = 0, parent = 0, *children = nullptr, found = 0;
  unsigned count = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return 0;
  for (unsigned i = 0; i < count && !found; ++i) {
    XWindowAttributes attributes;
    XTextProperty name{};
    if (!XGetWindowAttributes(display, children[i], &attributes) ||
        attributes.map_state != IsViewable)
      continue;
    if (XGetWMName(display, children[i], &name) && name.value) {
      if (std::string(reinterpret_cast<const char*>(name.value), name.nitems) == title)
        found = children[i];
      XFree(name.value);
    }
  }
  if (children) XFree(children);
  return found;
}

// Shows a box on `backend`; once it is on the screen, runs `during` on
// another thread, then dismisses it. False when the box never came or could
// not be dismissed. The box is looked for through a connection of the
// test's own.
bool ShowBoxWhile(TSdlBackend& backend, const std::function<void(Window box)>& during,
                  IModalOwner* owner = nullptr) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  bool dismissed = false;
  std::thread player([&] {
    Window box = 0;
    if (!testsupport::WaitUntil(
            [&] {
              box = TopLevelTitled(display, "modal");
              return box != 0;
            },
            std::chrono::seconds(20)))
      return;
    during(box);
    dismissed = testsupport::PressReturnIn(box);
  });
  backend.ShowMessageBox("modal", "box", TMessageKind::Information, owner);
  player.join();
  XCloseDisplay(display);
  return dismissed;
}

// The polls of a frame step share one reading of the keyboard, taken again
// after a box opened in the step; outside a step each poll reads afresh.
TEST_F(RenderTest, FrameStepPollsShareOneReadingTakenAgainAfterABox) {
  testsupport::XTestInput input;
  ASSERT_TRUE(input.Available());
  Backend().BeginKeyPolls();
  const bool before = Backend().IsKeyDown(VK_UP);
  input.KeyDown("Up");
  const bool sameReading = Backend().IsKeyDown(VK_UP);
  const bool boxShown = ShowBoxWhile(Backend(), [](Window) {});
  const bool afterBox = Backend().IsKeyDown(VK_UP);
  Backend().EndKeyPolls();
  input.KeyUp("Up");
  const bool outside = Backend().IsKeyDown(VK_UP);
  ASSERT_TRUE(boxShown);
  EXPECT_FALSE(before);
  EXPECT_FALSE(sameReading) << "the step read the keyboard twice";
  EXPECT_TRUE(afterBox) << "the poll after the box read the keyboard from before it";
  EXPECT_FALSE(outside) << "a poll outside a step used the step's reading";
}

// While a box is open the window takes no input: what reached it before the
// box is delivered after it, what reached it meanwhile is dropped.
TEST_F(RenderTest, MessageBoxDropsOnlyTheInputThatCameWhileItWasOpen) {
  testsupport::XTestInput input;
  ASSERT_TRUE(input.Available());
  RenderForm form;
  Frame(form);
  ASSERT_TRUE(input.MoveTo(Backend().NativeWindowId(), 600, 400));
  Drain(Backend());
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.windowID = SDL_GetWindowID(Backend().Window());
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = SDL_PRESSED;
  e.button.x = 7;
  e.button.y = 8;
  ASSERT_EQ(SDL_PushEvent(&e), 1);

  // While the box is open: the pointer moves over the window and clicks.
  ASSERT_TRUE(ShowBoxWhile(Backend(), [&](Window) {
    testsupport::XTestInput during;
    during.MoveTo(Backend().NativeWindowId(), 100, 50);
    during.ButtonDown();
    during.ButtonUp();
  }));

  std::vector<TInputEvent> delivered;
  TInputEvent got;
  for (int i = 0; i < 1000 && Backend().PollEvent(got); ++i)
    if (got.type == TInputEvent::Mouse) delivered.push_back(got);
  ASSERT_FALSE(delivered.empty()) << "the press from before the box was lost";
  EXPECT_EQ(delivered.front().action, TMouseAction::Down);
  EXPECT_EQ(delivered.front().x, 7);
  EXPECT_EQ(delivered.front().y, 8);
  for (const TInputEvent& event : delivered)
    EXPECT_FALSE(event.x == 100 && event.y == 50)
        << "input made while the box was open reached the window";
}

// The box is a modal dialog of the game window, on top of it with the
// keyboard focus, which goes back to the game window afterwards; its loop
// asks the application's timers again and again while it waits.
TEST_F(RenderTest, BoxIsAModalDialogOfTheGameWindowAndKeepsItsTimers) {
  struct Owner : IModalOwner {
    std::atomic<int> calls{0};
    double ModalIdle(bool) override {
      ++calls;
      return 0.02;
    }
  } owner;
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  const Window game = Backend().NativeWindowId();
  Window transientFor = 0, focusInBox = 0;
  bool modal = false, dialog = false, timersAsked = false;
  auto atoms = [&](Window w, const char* property) {
    std::vector<Atom> out;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, rest = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, w, XInternAtom(display, property, False), 0, 64, False, XA_ATOM,
                           &type, &format, &count, &rest, &data) == Success &&
        data) {
      out.assign(reinterpret_cast<Atom*>(data), reinterpret_cast<Atom*>(data) + count);
      XFree(data);
    }
    return out;
  };
  auto has = [&](const std::vector<Atom>& list, const char* name) {
    return std::find(list.begin(), list.end(), XInternAtom(display, name, False)) != list.end();
  };
  ASSERT_TRUE(ShowBoxWhile(
      Backend(),
      [&](Window box) {
        XGetTransientForHint(display, box, &transientFor);
        modal = has(atoms(box, "_NET_WM_STATE"), "_NET_WM_STATE_MODAL");
        dialog = has(atoms(box, "_NET_WM_WINDOW_TYPE"), "_NET_WM_WINDOW_TYPE_DIALOG");
        testsupport::WaitUntil(
            [&] {
              int revert = 0;
              XGetInputFocus(display, &focusInBox, &revert);
              return focusInBox == box;
            },
            std::chrono::seconds(10));
        focusInBox = focusInBox == box ? box : 0;
        timersAsked =
            testsupport::WaitUntil([&] { return owner.calls >= 5; }, std::chrono::seconds(10));
      },
      &owner));
  Window focusAfter = 0;
  int revert = 0;
  XGetInputFocus(display, &focusAfter, &revert);
  XCloseDisplay(display);
  EXPECT_EQ(transientFor, game) << "the box is not the game window's";
  EXPECT_TRUE(modal);
  EXPECT_TRUE(dialog);
  EXPECT_NE(focusInBox, 0u) << "the box did not take the keyboard focus";
  EXPECT_EQ(focusAfter, game) << "the focus did not go back to the game window";
  EXPECT_TRUE(timersAsked) << "the box's loop asked for the timers " << owner.calls << " times";
}

// A request to end the program (SIGTERM, say) closes an open box, reaches
// the game once the box is gone, and lets no further box hold the program.
TEST_F(RenderTest, RequestToEndClosesTheBoxAndReachesTheGameAfterIt) {
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  Drain(Backend());
  bool seen = false;
  std::thread asker([&] {
    seen = testsupport::WaitUntil([&] { return TopLevelTitled(display, "modal") != 0; },
                                  std::chrono::seconds(20));
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
  });
  Backend().ShowMessageBox("modal", "box", TMessageKind::Information, nullptr);
  asker.join();
  const bool gone = TopLevelTitled(display, "modal") == 0;
  // Returns at once: the request is still waiting for the game.
  Backend().ShowMessageBox("second", "box", TMessageKind::Information, nullptr);
  XCloseDisplay(display);
  ASSERT_TRUE(seen) << "the box never came";
  EXPECT_TRUE(gone);
  TInputEvent event;
  bool closeRequest = false;
  for (int i = 0; i < 1000 && Backend().PollEvent(event); ++i)
    closeRequest |= event.type == TInputEvent::CloseRequest;
  EXPECT_TRUE(closeRequest) << "the request to end was lost";
}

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
