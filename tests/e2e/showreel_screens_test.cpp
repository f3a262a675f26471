// The demo's five screens, seen in its window: one press of space each,
// Escape to end. Colours and places come from the shipped pictures (drawn
// by tools/showreel/pictures.py) and the demo's layout.
#include <SDL.h>
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <tuple>
#include <utility>

#include "showreel_fixture.h"

namespace showreeltest {
namespace {

using testsupport::Near;
using testsupport::ToString;

constexpr Pixel kBlack{0, 0, 0};
constexpr Pixel kBoarBody{112, 74, 46};
constexpr Pixel kMoon{236, 230, 196};
constexpr Pixel kLogoBack{24, 34, 84};
constexpr Pixel kWarningOrange{255, 130, 0};
constexpr Pixel kScreen2Clear{112, 25, 103};
constexpr Pixel kTrophyFrame{240, 210, 90};
constexpr Pixel kScreen3Clear{250, 130, 0};
constexpr Pixel kScreen4Clear{100, 100, 100};
constexpr Pixel kBone{232, 226, 206};

// Where the warning text may draw: inside its bordered box.
constexpr Rect kWarningBox{91, 201, 724, 499};
// The 3D view below the trophy and above the prompt.
constexpr Rect kSceneArea{0, 140, kWidth, 640};
// Around the point where the pick ray meets the hat.
constexpr Rect kAroundHit{kCentreX - 70, kCentreY - 50, kCentreX + 70, kCentreY + 50};

// The flat colours of the MD2 figure's skin. Drawn unlit (highlighted), her
// wire frame shows exactly these; lit, it is shaded and mostly dark.
std::vector<Pixel> SkinColours() {
  SDL_Surface* loaded = SDL_LoadBMP(ASSETS_DIR "/sydney.bmp");
  if (!loaded) return {};
  SDL_Surface* rgb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB24, 0);
  SDL_FreeSurface(loaded);
  std::set<std::tuple<int, int, int>> colours;
  for (int y = 0; y < rgb->h; ++y) {
    const auto* row = static_cast<const uint8_t*>(rgb->pixels) + y * rgb->pitch;
    for (int x = 0; x < rgb->w; ++x) colours.insert({row[3 * x], row[3 * x + 1], row[3 * x + 2]});
  }
  SDL_FreeSurface(rgb);
  std::vector<Pixel> out;
  for (auto [r, g, b] : colours) out.push_back({uint8_t(r), uint8_t(g), uint8_t(b)});
  return out;
}

int SkinPixels(const Screenshot& picture, const std::vector<Pixel>& skin) {
  return picture.Count(kSceneArea, [&](Pixel p) {
    return std::any_of(skin.begin(), skin.end(), [&](Pixel s) { return Near(p, s, 2); });
  });
}

// The hit triangle is drawn in pure red and lit; the skin has no red in it.
int RedPixels(const Screenshot& picture) {
  return picture.Count(kAroundHit,
                       [](Pixel p) { return p.r > 90 && p.r - std::max(p.g, p.b) > 50; });
}

TEST(Showreel, ShowsItsFiveScreensInOrderAndEndsWithZeroOnEscape) {
  const std::vector<Pixel> skin = SkinColours();
  ASSERT_EQ(skin.size(), 8u) << "sydney.bmp should hold eight flat colours";

  ShowreelRun demo;
  ASSERT_TRUE(demo.WaitForWindow()) << demo.Stderr();
  {
    const Rect frame = demo.Window().Geometry();
    EXPECT_EQ(frame.right - frame.left, kWidth);
    EXPECT_EQ(frame.bottom - frame.top, kHeight);
  }

  // Screen 0: the boar at (0, 0) over black, and a prompt that pulses.
  EXPECT_TRUE(demo.WaitForPicture("the boar", [](const Screenshot& s) {
    return Near(s.At(385, 330), kBoarBody, 6) && Near(s.At(580, 140), kMoon, 6) &&
           s.At(20, 300) == kBlack && s.At(722, 300) == kBlack;
  }));
  std::set<std::tuple<int, int>> promptShades;
  EXPECT_TRUE(testsupport::WaitUntil(
      [&] {
        if (auto colour = PromptColour(demo.Capture(), 630))
          promptShades.insert({colour->r, colour->b});
        return promptShades.size() >= 2;
      },
      5s))
      << "the prompt on screen 0 should change colour from frame to frame";

  const std::optional<Rect> promptOnScreen0 = PromptInk(demo.Capture());
  ASSERT_TRUE(promptOnScreen0.has_value());
  // Centred between x 16 and 700, its top at y 630 (the glyphs' first row
  // may lie a little lower).
  EXPECT_NEAR((promptOnScreen0->left + promptOnScreen0->right) / 2.0, 358, 2);
  EXPECT_GE(promptOnScreen0->top, 630);
  EXPECT_LE(promptOnScreen0->top, 634);
  // Where the prompt of another screen should be: its box moves the text by
  // half the change of the box's left edge (centring) and by the change of
  // its top.
  auto expectPromptMovedBy = [&](const Screenshot& s, int dx, int dy, const char* screen) {
    const std::optional<Rect> ink = PromptInk(s);
    ASSERT_TRUE(ink.has_value()) << screen << " shows the prompt";
    EXPECT_EQ(ink->left - promptOnScreen0->left, dx) << screen;
    EXPECT_EQ(ink->right - promptOnScreen0->right, dx) << screen;
    EXPECT_EQ(ink->top - promptOnScreen0->top, dy) << screen;
    EXPECT_EQ(ink->bottom - promptOnScreen0->bottom, dy) << screen;
  };

  // Screen 1: the logo at (120, 0) and the warning in orange, Cyrillic and all.
  ASSERT_TRUE(demo.Advance(1));
  EXPECT_TRUE(demo.WaitForPicture("the logo and the warning text", [](const Screenshot& s) {
    const int orange = s.Count(kWarningBox, [](Pixel p) { return Near(p, kWarningOrange, 8); });
    return Near(s.At(140, 45), kLogoBack, 14) && s.At(60, 45) == kBlack && orange > 1200;
  }));
  // Its prompt box is (0, 635) to 700.
  expectPromptMovedBy(demo.Capture(), -8, 5, "screen 1");

  // Screen 2: the 3D scene. The pick ray meets the MD2 figure, which is then
  // drawn unlit; the marker glows where the ray meets her.
  ASSERT_TRUE(demo.Advance(2));
  EXPECT_TRUE(
      demo.WaitForPicture("the 3D scene with the MD2 figure highlighted", [&](const Screenshot& s) {
        return s.At(700, 250) == kScreen2Clear && Near(s.At(14, 70), kTrophyFrame, 4) &&
               SkinPixels(s, skin) > 3000;
      }));
  {
    const Screenshot scene = demo.Capture();
    const Pixel glow = scene.At(kCentreX, kCentreY);
    EXPECT_TRUE(glow.r > 200 && glow.g > 180)
        << "the marker at the hit point: " << ToString(glow)
        << "; picture: " << ShowreelRun::Keep(scene, "marker");
  }
  // The hit triangle is drawn before the scene, so the figure's own wire
  // frame covers most of it; its red shows where the two differ by a pixel.
  EXPECT_TRUE(demo.WaitForPicture("the red hit triangle",
                                  [](const Screenshot& s) { return RedPixels(s) >= 15; }));
  const std::optional<Pixel> promptOnScreen2 = PromptColour(demo.Capture(), 650);
  ASSERT_TRUE(promptOnScreen2.has_value());
  // Its prompt box is (16, 650) to 700.
  expectPromptMovedBy(demo.Capture(), 0, 20, "screen 2");

  // Step the first-person camera a little to the right (it moves 0.3 units
  // a millisecond): the ray passes beside her, she is lit again (shaded, so
  // far fewer edges keep the skin's exact colours), and no triangle is drawn.
  // The camera moves on the frames that see the key held, by the time since
  // the frame before: a busy machine's long frame may miss a short press, or
  // take it for a longer step. Press again until she is lit; a few steps
  // still keep her in view.
  const int highlighted = SkinPixels(demo.Capture(), skin);
  auto litAgain = [&](const Screenshot& s) { return SkinPixels(s, skin) < highlighted / 2; };
  for (int press = 0; press < 4 && !litAgain(demo.Capture()); ++press) {
    demo.Press("Right", 60ms);
    testsupport::WaitUntil([&] { return litAgain(demo.Capture()); }, 2s, 30ms);
  }
  EXPECT_TRUE(demo.WaitForPicture("the MD2 figure lit again", litAgain));
  for (int i = 0; i < 5; ++i) {
    const Screenshot missed = demo.Capture();
    ASSERT_EQ(RedPixels(missed), 0)
        << "a hit triangle with nothing hit: " << ShowreelRun::Keep(missed, "missed");
  }

  // Screen 3: orange; the prompt keeps the colour it had on screen 2.
  ASSERT_TRUE(demo.Advance(3));
  EXPECT_TRUE(demo.WaitForPicture("screen 3", [](const Screenshot& s) {
    return s.At(700, 100) == kScreen3Clear && s.At(20, 600) == kScreen3Clear;
  }));
  // Its prompt box is the one of screen 0.
  expectPromptMovedBy(demo.Capture(), 0, 0, "screen 3");
  for (int i = 0; i < 4; ++i) {
    const std::optional<Pixel> prompt = PromptColour(demo.Capture(), 630);
    ASSERT_TRUE(prompt.has_value());
    EXPECT_EQ(*prompt, *promptOnScreen2) << "the prompt should not pulse on screen 3";
  }

  // Screen 4: the skull on grey, and no prompt.
  ASSERT_TRUE(demo.Advance(4));
  EXPECT_TRUE(demo.WaitForPicture("the skull", [](const Screenshot& s) {
    return s.At(700, 600) == kScreen4Clear && Near(s.At(170, 90), kBone, 4);
  }));
  EXPECT_FALSE(PromptColour(demo.Capture(), 625).has_value()) << "screen 4 has no prompt";

  EXPECT_EQ(demo.EndWithEscape(), std::optional<int>(0)) << demo.Stderr();
}

// Voluntary context switches of a process's main thread: each wait for the
// next frame adds one; a loop that spins adds none.
long VoluntarySwitches(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(24));
  return -1;
}

// Past the last screen nothing is drawn, but the loop still waits for each
// frame instead of taking a whole core.
TEST(Showreel, PastTheLastScreenTheLoopKeepsItsPace) {
  ShowreelRun demo;
  ASSERT_TRUE(demo.WaitForWindow()) << demo.Stderr();
  ASSERT_TRUE(demo.WaitForPicture(
      "the boar", [](const Screenshot& s) { return Near(s.At(385, 330), kBoarBody, 6); }));
  // A press whose release comes within the same frame is not seen (the 3D
  // screen's frames are slow on a busy machine): press until the skull shows.
  const auto skull = [](const Screenshot& s) { return s.At(700, 600) == kScreen4Clear; };
  bool onLastScreen = false;
  for (int press = 0; press < 12 && !onLastScreen; ++press) {
    demo.Press("space");
    onLastScreen = demo.WaitForPicture("screen 4", skull, 3s);
  }
  ASSERT_TRUE(onLastScreen);
  // The demo sees the key while it is held and sleeps 250 ms; from then on
  // it is past the last screen.
  demo.Press("space");
  const long before = VoluntarySwitches(demo.Process().Pid());
  ASSERT_GE(before, 0);
  long now = before;
  EXPECT_TRUE(testsupport::WaitUntil(
      [&] {
        now = VoluntarySwitches(demo.Process().Pid());
        return now - before >= 50;
      },
      15s, 50ms))
      << "the main thread waited " << now - before << " times: it spins";
  EXPECT_TRUE(demo.Process().Running());
  demo.Press("Escape");
  EXPECT_EQ(demo.Process().WaitForExit(10s), std::optional<int>(0)) << demo.Stderr();
}

}  // namespace
}  // namespace showreeltest
