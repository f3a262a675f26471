// The game's Windows build under Wine, driven like a player through XTEST:
// the borderless window at its place showing the menu; a start, a walk up
// with a held key to the level box, closed with Return, and the progress
// file written; the error box of a missing progress file, with the window
// timers ticking inside the box's own loop; a read-only progress file and a
// missing fonts folder named in the error box.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "game_layout.h"
#include "message_box.h"
#include "wait.h"
#include "wine_run.h"

namespace wintest {
namespace {

using testsupport::Pixel;
using testsupport::Rect;
using testsupport::Screenshot;
using testsupport::WaitUntil;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int kWidth = kMainFormWidth, kHeight = kMainFormHeight;
constexpr int kStartX = testsupport::kMenuButtonX, kStartY = testsupport::kStartButtonY;
constexpr int kExitX = testsupport::kMenuButtonX, kExitY = testsupport::kExitButtonY;
// The score is drawn from (600, 10) while a level is played.
constexpr Rect kScoreArea{598, 8, 688, 34};

// Without a menu the viewer shows its light grey once the dark splash is
// gone; the box lies in the middle, this corner is clear of it.
bool SplashGone(const Screenshot& picture) {
  const Rect corner{10, 10, 160, 100};
  const int light =
      picture.Count(corner, [](Pixel p) { return p.r >= 200 && p.g >= 200 && p.b >= 200; });
  return light * 20 >= (corner.right - corner.left) * (corner.bottom - corner.top) * 19;
}

class GameTest : public WindowsTest {
 protected:
  // main.exe in a working folder of the test's own holding the zip's data
  // and, unless it is nullopt, `save` as the progress file.
  std::unique_ptr<WineRun> StartGame(const std::optional<std::string>& save) {
    work_.LinkEntriesOf((Dist() / "data").string(), {"Save"});
    if (save) work_.WriteFile("Save", *save);
    WineRun::Options options;
    options.program = "main.exe";
    options.workingDirectory = work_.Path();
    return std::make_unique<WineRun>(options);
  }

  testsupport::TempDir work_;
};

TEST_F(GameTest, BorderlessWindowAtItsPlaceShowsTheMenu) {
  std::unique_ptr<WineRun> game = StartGame("1\r\n");
  ASSERT_TRUE(game->WaitForGameWindow()) << game->Output();
  const Rect geometry = game->Window().Geometry();
  EXPECT_EQ(geometry.left, 192);
  EXPECT_EQ(geometry.top, 114);
  EXPECT_EQ(geometry.right - geometry.left, kWidth);
  EXPECT_EQ(geometry.bottom - geometry.top, kHeight);

  Screenshot menu;
  ASSERT_TRUE(game->WaitForPicture("the menu after the splash", MenuShown, 90s, &menu))
      << game->Output();
  // The window is all client area: the picture fills it to its edges.
  ASSERT_EQ(menu.Width(), kWidth);
  ASSERT_EQ(menu.Height(), kHeight);
  EXPECT_EQ(CountWhite(menu, kScoreArea), 0)
      << "score shown in the menu: " << testsupport::KeepPicture(menu, "main.exe", "menu");
  EXPECT_TRUE(game->Running());

  // The same menu, pixel for pixel, as the Linux build draws it: the same
  // pictures, fonts and drawing, through Wine's GL on the same Mesa.
  game.reset();
  testsupport::TempDir work;
  work.LinkEntriesOf(ASSETS_DIR, {"Save"});
  work.WriteFile("Save", "1\r\n");
  testsupport::ChildProcess::Options options;
  options.argv = {MAIN_BIN};
  options.workingDirectory = work.Path();
  options.environment = {
      {"SDL_VIDEODRIVER", "x11"}, {"SDL_AUDIODRIVER", "dummy"}, {"LANG", "C.UTF-8"}};
  testsupport::ChildProcess linuxGame(options);
  const std::optional<testsupport::X11Window> linuxWindow =
      testsupport::X11Window::WaitFor("^mainForm$", 60s);
  ASSERT_TRUE(linuxWindow.has_value());
  Screenshot linuxMenu;
  ASSERT_TRUE(testsupport::WaitForPicture([&] { return linuxWindow->Capture(); }, "main",
                                          "the Linux menu", MenuShown, 60s, 100ms, &linuxMenu));
  ASSERT_EQ(linuxMenu.Width(), kWidth);
  ASSERT_EQ(linuxMenu.Height(), kHeight);
  int differing = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) differing += menu.At(x, y) == linuxMenu.At(x, y) ? 0 : 1;
  EXPECT_EQ(differing, 0) << testsupport::KeepPicture(menu, "main.exe", "menu") << " against "
                          << testsupport::KeepPicture(linuxMenu, "main", "menu");
}

// A start with the mouse, a walk up with a held arrow to the end of level 1,
// the level box closed with Return, back to the menu and out: "Save" holds
// the next level.
TEST_F(GameTest, StartWalkUpLevelBoxClosesWithReturnSaveHoldsNextLevel) {
  const std::unique_ptr<WineRun> game = StartGame("1\r\n");
  ASSERT_TRUE(game->WaitForGameWindow()) << game->Output();
  ASSERT_TRUE(game->WaitForPicture("the menu", MenuShown, 90s)) << game->Output();

  game->ClickAt(kStartX, kStartY);
  ASSERT_TRUE(game->WaitForPicture(
      "the street after the start",
      [](const Screenshot& s) { return !MenuShown(s) && CountWhite(s, kScoreArea) >= 15; }, 60s));

  game->FocusGame();
  game->Input().KeyDown("Up");
  const std::optional<unsigned long> box = game->WaitForBox(180s);
  game->Input().KeyUp("Up");
  ASSERT_TRUE(box.has_value()) << "no level box after walking up: "
                               << testsupport::KeepPicture(game->Capture(), "main.exe", "walked");
  EXPECT_THAT(testsupport::TopLevelWindowsTitled("main"), testing::Contains(*box))
      << "the box has not the game's title";
  const Screenshot boxPicture = testsupport::CaptureWindow(*box);
  ASSERT_FALSE(boxPicture.Empty());
  EXPECT_TRUE(game->Running());

  game->Input().FocusWindow(*box);
  ASSERT_TRUE(game->Input().Tap("Return"));
  ASSERT_TRUE(WaitUntil([&] { return !game->Box().has_value(); }, 30s)) << "the box stayed";

  // Escape, held until the menu is back (keys are polled once a frame).
  ASSERT_TRUE(game->WaitForPicture("the street after the box",
                                   [](const Screenshot& s) { return !MenuShown(s); }));
  game->FocusGame();
  game->Input().KeyDown("Escape");
  const testing::AssertionResult menuAgain =
      game->WaitForPicture("the menu after Escape", MenuShown);
  game->Input().KeyUp("Escape");
  ASSERT_TRUE(menuAgain);

  game->ClickAt(kExitX, kExitY);
  const std::optional<int> exitCode = game->WaitForExit(60s);
  ASSERT_TRUE(exitCode.has_value()) << "the exit button did not end the game";
  EXPECT_EQ(*exitCode, 0) << game->Output();
  EXPECT_EQ(work_.ReadFile("Save"), "2\r\n");
}

// Without "Save" the start-up error box opens over the splash. The splash
// timer's ticks reach the game window inside the box's own loop: the splash
// goes at its third tick while the box stays open, and a box closed after
// more than three seconds leaves the window without it.
TEST_F(GameTest, MissingSaveErrorBoxWhileTheSplashTimerTicks) {
  const std::unique_ptr<WineRun> game = StartGame(std::nullopt);
  ASSERT_TRUE(game->WaitForGameWindow()) << game->Output();
  const auto windowSeen = Clock::now();
  const std::optional<unsigned long> box = game->WaitForBox(60s);
  ASSERT_TRUE(box.has_value()) << "no error box: " << game->Output();
  EXPECT_THAT(testsupport::TopLevelWindowsTitled("main"), testing::Contains(*box))
      << "the box has not the game's title";

  ASSERT_TRUE(game->WaitForPicture("the splash gone behind the open box", SplashGone, 30s))
      << "the splash timer stood still while the box was open";
  const auto gone = Clock::now();
  ASSERT_TRUE(game->Box().has_value()) << "the box closed by itself";
  // Three ticks of one second from the window's creation, which came before
  // the window was seen (on a busy machine, a while before).
  EXPECT_GE(gone - windowSeen, 1500ms) << "the splash went too early";

  // The box stays open past the third second.
  const auto openFor =
      std::chrono::duration_cast<std::chrono::milliseconds>(windowSeen + 3500ms - Clock::now());
  if (openFor > 0ms) {
    ASSERT_FALSE(WaitUntil([&] { return !game->Box().has_value(); }, openFor, 100ms))
        << "the box closed by itself";
  }
  game->Input().FocusWindow(*box);
  ASSERT_TRUE(game->Input().Tap("Return"));
  ASSERT_TRUE(WaitUntil([&] { return !game->Box().has_value(); }, 30s)) << "the box stayed";
  const Screenshot after = game->Capture();
  EXPECT_TRUE(SplashGone(after)) << "the splash came back: "
                                 << testsupport::KeepPicture(after, "main.exe", "after box");

  // Closed by the system's command, the game without a manager ends
  // without writing a progress file.
  ASSERT_TRUE(game->Window().RequestClose());
  const std::optional<int> exitCode = game->WaitForExit(60s);
  ASSERT_TRUE(exitCode.has_value()) << "the game did not end on the close command";
  EXPECT_EQ(*exitCode, 0) << game->Output();
  EXPECT_FALSE(work_.Exists("Save")) << "a game without a manager wrote the progress file";
}

// The game as the launcher starts it from a console (its programs get the
// console's handles: a window program started by Wine alone has no standard
// error), with `localAppData` as %LOCALAPPDATA%; `program` is the launcher
// of the zip's folder or of a changed copy of it.
std::unique_ptr<WineRun> StartThroughTheLauncher(const std::string& localAppData,
                                                 const std::string& program) {
  WineRun::Options options;
  options.program = program;
  options.localAppData = localAppData;
  return std::make_unique<WineRun>(options);
}

// Whether the game's one line for its error box came out: "main: " and the
// box's text, which starts with `text`.
bool SaidOnItsOutput(const WineRun& game, const std::string& text) {
  return (game.Stdout() + game.Stderr()).find("main: " + text) != std::string::npos;
}

// "Save" in the game folder made read-only by the player (attrib +r; Wine
// keeps the attribute as the file's missing write permission): the game
// plays, and at its end the error box names the file with the system's
// reason. The file keeps its content and its attribute, and nothing is left
// beside it.
TEST_F(GameTest, ReadOnlySaveIsNamedInTheBoxAtTheEnd) {
  testsupport::TempDir localAppData;
  const fs::path save = fs::path(localAppData.Path()) / "alkash-street" / "Save";
  fs::create_directories(save.parent_path());
  testsupport::WriteWhole(save, "1\r\n");
  fs::permissions(save, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  const std::unique_ptr<WineRun> game =
      StartThroughTheLauncher(localAppData.Path(), "alkash-street.exe");
  ASSERT_TRUE(game->WaitForGameWindow()) << game->Output();
  ASSERT_TRUE(game->WaitForPicture("the menu", MenuShown, 90s)) << game->Output();
  const auto before = FolderContents(save.parent_path());

  game->ClickAt(kExitX, kExitY);
  const std::optional<unsigned long> box = game->WaitForBox(60s);
  ASSERT_TRUE(box.has_value()) << "no error box at the end: " << game->Output();
  EXPECT_THAT(testsupport::TopLevelWindowsTitled("main"), testing::Contains(*box))
      << "the box has not the game's title";
  const std::string named = "Cannot write file \"" + WindowsPath(save) + "\". ";
  EXPECT_TRUE(WaitUntil([&] { return SaidOnItsOutput(*game, named); }, 20s))
      << "no line naming the file: " << game->Output();

  game->Input().FocusWindow(*box);
  ASSERT_TRUE(game->Input().Tap("Return"));
  const std::optional<int> exitCode = game->WaitForExit(60s);
  ASSERT_TRUE(exitCode.has_value()) << "the game did not end after the box";
  EXPECT_EQ(*exitCode, 0) << game->Output();
  EXPECT_EQ(FolderContents(save.parent_path()), before) << "the game folder changed";
  EXPECT_EQ(fs::status(save).permissions() & fs::perms::owner_write, fs::perms::none)
      << "Save is no longer read-only";
}

// Without the fonts\ folder beside the programs (a copy of the zip's folder
// with it renamed) the game's start-up error box names the font file it
// looked for, by its full path; the game then has no menu and writes
// nothing.
TEST_F(GameTest, MissingFontsFolderIsNamedInTheStartUpBox) {
  testsupport::TempDir copy;
  for (const fs::directory_entry& entry : fs::directory_iterator(Dist())) {
    const std::string name = entry.path().filename().string();
    fs::copy(entry.path(), fs::path(copy.Path()) / (name == "fonts" ? "fonts.off" : name),
             fs::copy_options::recursive);
  }
  testsupport::TempDir localAppData;
  const std::unique_ptr<WineRun> game = StartThroughTheLauncher(
      localAppData.Path(), (fs::path(copy.Path()) / "alkash-street.exe").string());
  ASSERT_TRUE(game->WaitForGameWindow()) << game->Output();
  const std::optional<unsigned long> box = game->WaitForBox(60s);
  ASSERT_TRUE(box.has_value()) << "no error box: " << game->Output();
  const std::string font =
      WindowsPath(fs::path(copy.Path()) / "fonts" / "DejaVuSans-BoldOblique.ttf");
  EXPECT_TRUE(
      WaitUntil([&] { return SaidOnItsOutput(*game, "Cannot open file \"" + font + "\". "); }, 20s))
      << "no line naming " << font << ": " << game->Output();
  const fs::path gameFolder = fs::path(localAppData.Path()) / "alkash-street";
  const auto before = FolderContents(gameFolder);

  game->Input().FocusWindow(*box);
  ASSERT_TRUE(game->Input().Tap("Return"));
  ASSERT_TRUE(WaitUntil([&] { return !game->Box().has_value(); }, 30s)) << "the box stayed";
  ASSERT_TRUE(game->WaitForPicture("the splash gone", SplashGone, 30s)) << game->Output();
  const Screenshot after = game->Capture();
  EXPECT_FALSE(MenuShown(after)) << testsupport::KeepPicture(after, "main.exe", "no fonts");
  ASSERT_TRUE(game->Window().RequestClose());
  const std::optional<int> exitCode = game->WaitForExit(60s);
  ASSERT_TRUE(exitCode.has_value()) << "the game did not end on the close command";
  EXPECT_EQ(*exitCode, 0) << game->Output();
  EXPECT_EQ(FolderContents(gameFolder), before) << "the game without fonts wrote its folder";
}

}  // namespace
}  // namespace wintest
