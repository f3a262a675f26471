// The pick ray of the 3D screen, steered with the mouse: the first-person
// camera turns by the pointer's offset from the window's middle (the whole
// width is 100 degrees) and then puts the pointer back there. The marker sits
// where the ray last met a figure, seen in the middle of the window while the
// ray still meets it; the hit triangle is drawn in red only while it does.
#include <gtest/gtest.h>

#include <cmath>

#include "showreel_fixture.h"

namespace showreeltest {
namespace {

using testsupport::ToString;

constexpr double kDegreesAcross = 100;  // the camera's rotate speed
// The engine's default field of view: 72 degrees from top to bottom.
const double kFocalPixels = (kHeight / 2.0) / std::tan(36.0 * M_PI / 180.0);

bool Glows(Pixel p) { return p.r > 200 && p.g > 180; }

// Most of the pixels within 6 of (x, y) glow: the marker's core is there.
bool MarkerAt(const Screenshot& s, int x, int y) {
  const int glowing = s.Count(Rect{x - 6, y - 6, x + 7, y + 7}, Glows);
  return glowing > 13 * 13 / 2;
}

int RedPixelsNearTheMiddle(const Screenshot& s) {
  return s.Count(Rect{kCentreX - 70, kCentreY - 50, kCentreX + 70, kCentreY + 50},
                 [](Pixel p) { return p.r > 90 && p.r - std::max(p.g, p.b) > 50; });
}

class PickRun : public ShowreelRun {
 public:
  // Turns the camera right by `yaw` and down by `pitch` degrees: one move of
  // the pointer, then a wait until the camera has taken it and put the
  // pointer back in the middle.
  testing::AssertionResult Turn(double yaw, double pitch) {
    if (!PointerInTheMiddle())
      return testing::AssertionFailure() << "the pointer is not in the middle";
    const int x = kCentreX + static_cast<int>(std::lround(yaw / kDegreesAcross * kWidth));
    const int y = kCentreY + static_cast<int>(std::lround(pitch / kDegreesAcross * kHeight));
    if (!Input().MoveTo(Window().Id(), x, y)) return testing::AssertionFailure() << "no pointer";
    if (!testsupport::WaitUntil([&] { return PointerInTheMiddle(); }, 10s))
      return testing::AssertionFailure() << "the camera never took the pointer's move";
    return testing::AssertionSuccess();
  }

  bool PointerInTheMiddle() const {
    const auto at = Window().Pointer();
    return at && std::abs(at->first - kCentreX) <= 1 && std::abs(at->second - kCentreY) <= 1;
  }
};

TEST(Showreel, ThePickRayFindsBothFiguresAndTheMarkerStaysPutOnAMiss) {
  PickRun demo;
  ASSERT_TRUE(demo.WaitForWindow()) << demo.Stderr();
  ASSERT_TRUE(
      demo.WaitForPicture("screen 0", [](const Screenshot& s) { return ScreenShown(s) == 0; }));
  ASSERT_TRUE(demo.Advance(1));
  ASSERT_TRUE(demo.Advance(2));

  // The first ray meets the MD2 figure's hat: marker and red triangle there.
  EXPECT_TRUE(demo.WaitForPicture(
      "the marker and the hit triangle on the MD2 figure", [](const Screenshot& s) {
        return MarkerAt(s, kCentreX, kCentreY) && RedPixelsNearTheMiddle(s) >= 15;
      }));
  ASSERT_TRUE(testsupport::WaitUntil([&] { return demo.PointerInTheMiddle(); }, 10s))
      << "the camera should hold the pointer in the middle";

  // Looking 20 degrees higher the ray meets nothing: no triangle, and the
  // marker stays at the last hit point, which now shows that much lower.
  ASSERT_TRUE(demo.Turn(0, -20));
  const int markerY =
      kCentreY + static_cast<int>(std::lround(kFocalPixels * std::tan(20 * M_PI / 180)));
  EXPECT_TRUE(
      demo.WaitForPicture("the marker left at the hat, below the middle", [&](const Screenshot& s) {
        return MarkerAt(s, kCentreX, markerY) && !MarkerAt(s, kCentreX, kCentreY);
      }));
  for (int i = 0; i < 3; ++i) {
    const Screenshot missed = demo.Capture();
    ASSERT_EQ(RedPixelsNearTheMiddle(missed), 0)
        << "a hit triangle with nothing hit: " << ShowreelRun::Keep(missed, "missed");
    ASSERT_TRUE(MarkerAt(missed, kCentreX, markerY))
        << "the marker should stay where the ray last met a figure: "
        << ShowreelRun::Keep(missed, "marker moved");
  }

  // Turned towards the B3D figure (33 degrees left, 28 down, to the middle
  // of its body) the ray meets it: the marker comes to the middle again.
  // (Its solid faces cover the hit triangle, drawn before them.)
  ASSERT_TRUE(demo.Turn(-33, 28));
  EXPECT_TRUE(demo.WaitForPicture("the marker on the B3D figure", [](const Screenshot& s) {
    return MarkerAt(s, kCentreX, kCentreY);
  }));

  EXPECT_EQ(demo.EndWithEscape(), std::optional<int>(0)) << demo.Stderr();
}

}  // namespace
}  // namespace showreeltest
