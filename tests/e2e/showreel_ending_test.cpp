// How a run of the demo ends, and the keys that move it along: the window
// manager's close request, Escape while the voice speaks, space held down,
// and a sound output that fails while the demo runs.
#include <gtest/gtest.h>

#include <vector>

#include "showreel_fixture.h"

namespace showreeltest {
namespace {

constexpr auto kPause = 250ms;  // the demo's pause after each accepted space

TEST(Showreel, EndsWithZeroWhenTheWindowManagerAsksItToClose) {
  ShowreelRun demo;
  ASSERT_TRUE(demo.WaitForWindow()) << demo.Stderr();
  ASSERT_TRUE(
      demo.WaitForPicture("screen 0", [](const Screenshot& s) { return ScreenShown(s) == 0; }));
  ASSERT_TRUE(demo.Window().RequestClose());
  EXPECT_EQ(demo.Process().WaitForExit(10s), std::optional<int>(0)) << demo.Stderr();
}

TEST(Showreel, EndsWithZeroOnEscapeWhileTheVoiceSpeaks) {
  ShowreelRun demo;
  ASSERT_TRUE(demo.WaitForWindow()) << demo.Stderr();
  ASSERT_TRUE(
      demo.WaitForPicture("screen 0", [](const Screenshot& s) { return ScreenShown(s) == 0; }));
  for (int screen = 1; screen <= 3; ++screen) ASSERT_TRUE(demo.Advance(screen));
  // Screen 3 stops the menu music, so what is heard from now on is speech.
  demo.Skip(0.3);
  ASSERT_GT(testsupport::Rms(demo.Listen(0.5)), 0.01) << "the voice should be speaking";
  EXPECT_EQ(demo.EndWithEscape(), std::optional<int>(0)) << demo.Stderr();
}

TEST(Showreel, SpaceHeldMovesOneScreenPerPause) {
  ShowreelRun demo;
  ASSERT_TRUE(demo.WaitForWindow()) << demo.Stderr();
  ASSERT_TRUE(
      demo.WaitForPicture("screen 0", [](const Screenshot& s) { return ScreenShown(s) == 0; }));

  // Held down, space moves on one screen, pauses, moves on again: the screens
  // come in order, and the skull cannot come before four pauses have passed.
  const auto pressed = std::chrono::steady_clock::now();
  ASSERT_TRUE(demo.Input().KeyDown("space"));
  std::vector<int> seen{0};
  const bool reachedTheLast = testsupport::WaitUntil(
      [&] {
        const int screen = ScreenShown(demo.Capture());
        if (screen >= 0 && screen != seen.back()) seen.push_back(screen);
        return screen == 4;
      },
      20s, 10ms);
  const auto took = std::chrono::steady_clock::now() - pressed;
  demo.Input().KeyUp("space");
  ASSERT_TRUE(reachedTheLast) << "space held should lead through every screen";
  for (size_t i = 1; i < seen.size(); ++i)
    EXPECT_GT(seen[i], seen[i - 1]) << "the screens should come in order";
  EXPECT_GE(took, 4 * kPause) << "one screen per pause, never more";

  // Past the last screen nothing more is drawn, and Escape still ends it.
  EXPECT_EQ(demo.EndWithEscape(), std::optional<int>(0)) << demo.Stderr();
}

// The disk driver opens /dev/full happily; every write to it fails. The
// output then goes quiet for good, and the demo carries on without sound:
// every screen, the voice and Escape work as before.
TEST(Showreel, CarriesOnSilentlyWhenTheSoundOutputFails) {
  ShowreelRun::Options options;
  options.environment["SDL_DISKAUDIOFILE"] = "/dev/full";
  ShowreelRun demo(options);
  ASSERT_TRUE(demo.WaitForWindow()) << demo.Stderr();
  ASSERT_TRUE(
      demo.WaitForPicture("screen 0", [](const Screenshot& s) { return ScreenShown(s) == 0; }));
  for (int screen = 1; screen <= 4; ++screen) ASSERT_TRUE(demo.Advance(screen)) << demo.Stderr();
  demo.Press("F4");
  EXPECT_TRUE(demo.Process().Running());
  EXPECT_EQ(demo.EndWithEscape(), std::optional<int>(0)) << demo.Stderr();
}

}  // namespace
}  // namespace showreeltest
