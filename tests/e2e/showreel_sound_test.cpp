// What the demo plays on each screen, read back from SDL's disk audio output.
// The two opening loops lie in separate bands (tools/showreel/sounds.sh): the
// start music is all above 900 Hz, the warning music all below 250 Hz, and
// the oink mostly below 700 Hz, so the mix tells which of them is playing.
#include <gtest/gtest.h>

#include <algorithm>

#include "showreel_fixture.h"

namespace showreeltest {
namespace {

using testsupport::HighBandRms;
using testsupport::LowBandRms;
using testsupport::Rms;

constexpr double kLow = 400, kHigh = 1500;  // band edges in Hz
// A second of sound after a screen change, once the change has settled.
constexpr double kSettle = 0.3, kWindow = 1.0;

TEST(Showreel, PlaysTheSoundOfEachScreen) {
  ShowreelRun demo;
  ASSERT_TRUE(demo.WaitForWindow()) << demo.Stderr();
  ASSERT_TRUE(
      demo.WaitForPicture("screen 0", [](const Screenshot& s) { return ScreenShown(s) == 0; }));

  // Screen 0: the start music.
  demo.Skip(kSettle);
  const std::vector<float> start = demo.Listen(kWindow);
  EXPECT_GT(HighBandRms(start, kHigh), 0.005) << "the start music should play on screen 0";
  EXPECT_LT(LowBandRms(start, kLow), HighBandRms(start, kHigh) / 10) << "only the start music";

  // F4: the oink, over the start music. The key is held until the oink is
  // heard: a frame of a very busy machine can outlast a short press.
  {
    const int64_t before = demo.Audio().Frames();
    const double loud = std::max(0.01, 10 * LowBandRms(start, kLow));
    ASSERT_TRUE(demo.Input().KeyDown("F4"));
    const bool oinked = testsupport::WaitUntil(
        [&] {
          const int64_t now = demo.Audio().Frames();
          const int64_t from = std::max(before, now - testsupport::AudioCapture::FramesIn(0.3));
          return LowBandRms(demo.Audio().Mono(from, now), kLow) > loud;
        },
        10s, 30ms);
    demo.Input().KeyUp("F4");
    EXPECT_TRUE(oinked) << "F4 should oink";
  }

  // Screen 1: the start music stops, the warning music plays.
  ASSERT_TRUE(demo.Advance(1));
  demo.Skip(kSettle);
  const std::vector<float> warning = demo.Listen(kWindow);
  EXPECT_LT(HighBandRms(warning, kHigh), 0.01) << "the start music should stop on screen 1";
  EXPECT_GT(LowBandRms(warning, kLow), 0.05) << "the warning music should play on screen 1";

  // Screen 2: the menu music; screen 3: it stops and the voice speaks.
  ASSERT_TRUE(demo.Advance(2));
  demo.Skip(kSettle);
  EXPECT_GT(Rms(demo.Listen(kWindow)), 0.01) << "the menu music should play on screen 2";
  ASSERT_TRUE(demo.Advance(3));
  demo.Skip(kSettle);
  EXPECT_GT(Rms(demo.Listen(2.0)), 0.01) << "the voice should speak on screen 3";

  // Screen 4: the thunderstorm, which goes on past the last screen.
  ASSERT_TRUE(demo.Advance(4));
  demo.Skip(kSettle);
  EXPECT_GT(Rms(demo.Listen(kWindow)), 0.02) << "the thunderstorm should play on screen 4";
  demo.Press("space");
  demo.Skip(kSettle);
  EXPECT_GT(Rms(demo.Listen(kWindow)), 0.02)
      << "the thunderstorm should go on past the last screen";

  EXPECT_EQ(demo.EndWithEscape(), std::optional<int>(0)) << demo.Stderr();
}

}  // namespace
}  // namespace showreeltest
