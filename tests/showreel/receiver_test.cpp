// The key receiver: which keys count as held after a series of engine events.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "MyEventReceiver.h"

using namespace irr;

namespace {

// Zeroes the whole event first, so every byte outside the key fields is known; otherEvent depends
// on those bytes still reading as a key press once the type is changed.
SEvent keyEvent(int code, bool down) {
  SEvent e;
  std::memset(&e, 0, sizeof e);
  e.EventType = EET_KEY_INPUT_EVENT;
  e.KeyInput.Key = EKEY_CODE(code);
  e.KeyInput.PressedDown = down;
  return e;
}

// An event of another type whose bytes, read as a key event, would say
// "space pressed": a receiver that does not look at the type gets it wrong.
SEvent otherEvent(EEVENT_TYPE type) {
  // Starts from a space press and changes only the type, so the key fields still hold KEY_SPACE
  // and pressed-down.
  SEvent e = keyEvent(KEY_SPACE, true);
  e.EventType = type;
  return e;
}

// One event to feed and the exact set of key codes expected held after it; any code from 0 to
// 0x100 missing from the set must read as not held.
struct Step {
  SEvent event;
  std::set<int> heldAfter;
};

struct Case {
  std::string name;
  std::vector<Step> steps;
};

// Lets gtest print a failing case by its name rather than as raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class ReceiverCases : public testing::TestWithParam<Case> {};

TEST_P(ReceiverCases, HeldKeysFollowTheEvents) {
  MyEventReceiver receiver;
  int index = 0;
  for (const Step& step : GetParam().steps) {
    SCOPED_TRACE("after event " + std::to_string(index++));
    // OnEvent must return false for each event, key or not, so the engine still handles it.
    EXPECT_FALSE(receiver.OnEvent(step.event)) << "every event must go on to the engine";
    // The range runs through 0x100 inclusive, so codes 255 and 256, which the table expects to be
    // ignored, are checked as not held after every step.
    for (int code = 0; code <= 0x100; ++code)
      EXPECT_EQ(receiver.IsKeyHeld(EKEY_CODE(code)), step.heldAfter.count(code) == 1)
          << "key code " << code;
  }
}

// The name generator turns each Case name into the test's suffix, so names must be unique and
// valid identifiers; in CodesFrom255AreIgnored, presses of 255, 0x100 and 0x1FF must leave only
// the earlier space press held.
INSTANTIATE_TEST_SUITE_P(
    Table, ReceiverCases,
    testing::Values(Case{"PressThenRelease",
                         {{keyEvent(KEY_SPACE, true), {KEY_SPACE}},
                          {keyEvent(KEY_SPACE, false), {}}}},
                    Case{"TwoPressesOneRelease",
                         {{keyEvent(KEY_F4, true), {KEY_F4}},
                          {keyEvent(KEY_F4, true), {KEY_F4}},
                          {keyEvent(KEY_F4, false), {}}}},
                    Case{"ReleaseWithoutPress", {{keyEvent(KEY_ESCAPE, false), {}}}},
                    Case{"KeysAreIndependent",
                         {{keyEvent(KEY_ESCAPE, true), {KEY_ESCAPE}},
                          {keyEvent(KEY_F4, true), {KEY_ESCAPE, KEY_F4}},
                          {keyEvent(KEY_ESCAPE, false), {KEY_F4}}}},
                    Case{"LowestAndHighestRememberedCodes",
                         {{keyEvent(0, true), {0}}, {keyEvent(254, true), {0, 254}}}},
                    Case{"CodesFrom255AreIgnored",
                         {{keyEvent(KEY_SPACE, true), {KEY_SPACE}},
                          {keyEvent(255, true), {KEY_SPACE}},
                          {keyEvent(0x100, true), {KEY_SPACE}},
                          {keyEvent(0x1FF, true), {KEY_SPACE}}}},
                    Case{"OtherEventsChangeNothing",
                         {{keyEvent(KEY_F4, true), {KEY_F4}},
                          {otherEvent(EET_MOUSE_INPUT_EVENT), {KEY_F4}},
                          {otherEvent(EET_GUI_EVENT), {KEY_F4}},
                          {otherEvent(EET_LOG_TEXT_EVENT), {KEY_F4}},
                          {otherEvent(EET_USER_EVENT), {KEY_F4}},
                          {otherEvent(EET_JOYSTICK_INPUT_EVENT), {KEY_F4}}}}),
    [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST(Receiver, NewReceiverHoldsNoKey) {
  MyEventReceiver receiver;
  // Codes 0 to 0x100 must all start out released, before any event.
  for (int code = 0; code <= 0x100; ++code)
    EXPECT_FALSE(receiver.IsKeyHeld(EKEY_CODE(code))) << "key code " << code;
}

TEST(Receiver, AskingDoesNotRelease) {
  MyEventReceiver receiver;
  receiver.OnEvent(keyEvent(KEY_SPACE, true));
  // Querying three times in a row must keep returning true, so IsKeyHeld has no side effect on the
  // held state.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(receiver.IsKeyHeld(KEY_SPACE));
}

}  // namespace
