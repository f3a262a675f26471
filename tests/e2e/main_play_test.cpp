// The real game under X, driven like a player: the splash, the menu, a start,
// walking up to the next level, its message box, Escape, the exit button;
// then the progress file and what the screen showed.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <vector>

#include "main_run.h"
#include "message_box.h"

namespace maintest {
namespace {

using testsupport::Near;
using testsupport::WaitUntil;

std::string Pixels(const Screenshot& s, Rect r) {
  std::string out;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      const Pixel p = s.At(x, y);
      out += static_cast<char>(p.r);
      out += static_cast<char>(p.g);
      out += static_cast<char>(p.b);
    }
  return out;
}

TEST(MainPlayTest, StartWalkToLevelTwoEscapeAndExit) {
  const FigureColours figure = ReadFigure(std::string(ASSETS_DIR) + "/Image/alkash.bmp");
  ASSERT_FALSE(figure.vivid.empty()) << "cannot read the shipped player picture";

  MainRun run("1\r\n");
  ASSERT_TRUE(run.WaitForWindow()) << run.Stderr();
  const auto windowSeen = std::chrono::steady_clock::now();
  const Rect geometry = run.Window().Geometry();
  EXPECT_EQ(geometry.left, 192);
  EXPECT_EQ(geometry.top, 114);
  EXPECT_EQ(geometry.right - geometry.left, kWidth);
  EXPECT_EQ(geometry.bottom - geometry.top, kHeight);

  // The splash covers the menu for three timer ticks.
  const Screenshot splash = run.Capture();
  ASSERT_FALSE(splash.Empty());
  EXPECT_FALSE(MenuShown(splash)) << "no splash: " << MainRun::Keep(splash, "splash");
  Screenshot menu;
  ASSERT_TRUE(run.WaitForPicture("the menu after the splash", MenuShown, 30s, &menu));
  EXPECT_GE(std::chrono::steady_clock::now() - windowSeen, 1500ms) << "the splash went too early";
  EXPECT_EQ(CountWhite(menu, kScoreArea), 0)
      << "score shown in the menu: " << MainRun::Keep(menu, "menu");

  // Start: the street with the player, the score at the top right.
  run.ClickAt(kStartX, kStartY);
  Screenshot play;
  ASSERT_TRUE(run.WaitForPicture(
      "the street after the start",
      [](const Screenshot& s) { return !MenuShown(s) && CountWhite(s, kScoreArea) >= 15; }, 30s,
      &play));
  // The first step put the camera two units above the player (0.5, -10).
  const Rect player = WorldSquare(0.5f, -10, -8, 2);
  const Rect street = WorldSquare(-1.5f, -10, -8, 2);
  const int keyed = play.Count(player, [&](Pixel p) { return Near(p, figure.key, 60); });
  const int vivid = play.Count(player, [&](Pixel p) { return AnyNear(figure.vivid, p); });
  const int throughKey = play.Count(player, [&](Pixel p) { return !AnyNear(figure.figure, p); });
  const int vividBeside = play.Count(street, [&](Pixel p) { return AnyNear(figure.vivid, p); });
  EXPECT_EQ(keyed, 0) << "key colour on screen: " << MainRun::Keep(play, "play");
  EXPECT_GE(vivid, 300) << "player not drawn: " << MainRun::Keep(play, "play");
  EXPECT_LE(vividBeside, 30) << "the figure's colours are all over the street: "
                             << MainRun::Keep(play, "play");
  EXPECT_GE(throughKey, 1000) << "the street does not show around the figure: "
                              << MainRun::Keep(play, "play");

  // Points grow every frame, and the score shows it.
  const std::string firstScore = Pixels(play, kScoreArea);
  ASSERT_TRUE(run.WaitForPicture(
      "the score changing",
      [&](const Screenshot& s) { return Pixels(s, kScoreArea) != firstScore; }, 15s));

  // Hold Up until the level changes: the game stops in its message box.
  run.KeyDown("Up");
  const std::optional<unsigned long> box = run.WaitForMessageBox(120s);
  run.KeyUp("Up");
  ASSERT_TRUE(box.has_value()) << "no level box after walking up: "
                               << MainRun::Keep(run.Capture(), "walked");
  // "Уровень 2": with the Cyrillic dropped (no UTF-8 locale, no fonts) only
  // the "2" would be drawn.
  const Screenshot boxPicture = testsupport::CaptureWindow(*box);
  ASSERT_FALSE(boxPicture.Empty());
  const Pixel boxBackground = boxPicture.At(2, boxPicture.Height() / 2);
  const int textPixels =
      boxPicture.Count({0, 0, boxPicture.Width(), boxPicture.Height() * 45 / 100}, [&](Pixel p) {
        return std::abs(p.r - boxBackground.r) + std::abs(p.g - boxBackground.g) +
                   std::abs(p.b - boxBackground.b) >
               100;
      });
  EXPECT_GE(textPixels, 80) << "the box's text is missing: "
                            << MainRun::Keep(boxPicture, "level box");
  EXPECT_TRUE(run.Process().Running());
  ASSERT_TRUE(testsupport::PressReturnIn(*box));
  ASSERT_TRUE(WaitUntil([&] { return !run.MessageBox().has_value(); }, 15s)) << "the box stayed";

  // Escape, held until the menu is back (keys are polled once a frame).
  ASSERT_TRUE(run.WaitForPicture(
      "the street after the box", [](const Screenshot& s) { return !MenuShown(s); }, 15s));
  run.KeyDown("Escape");
  const testing::AssertionResult menuAgain =
      run.WaitForPicture("the menu after Escape", MenuShown, 30s);
  run.KeyUp("Escape");
  ASSERT_TRUE(menuAgain);
  EXPECT_FALSE(run.MessageBox().has_value());

  run.ClickAt(kExitX, kExitY);
  const std::optional<int> exitCode = run.Process().WaitForExit(30s);
  ASSERT_TRUE(exitCode.has_value()) << "the exit button did not end the game";
  EXPECT_EQ(*exitCode, 0) << run.Stderr();
  EXPECT_EQ(run.Dir().ReadFile("Save"), "2\r\n");
}

}  // namespace
}  // namespace maintest
