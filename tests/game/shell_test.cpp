// The game shell: the window, the splash and its timer, where exceptions end
// up (error box, frame clock switched off), the game without a manager, and
// the ways the program ends.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "scenario.h"

// The splash bitmap built into the program.
extern const unsigned char kSplashBitmap[];
extern const size_t kSplashBitmapSize;

namespace {

using namespace scenario;
using platform::TNodeKind;
using testsupport::GameTest;
using testsupport::TempWorkDir;
using testsupport::WriteGameFiles;

class ShellTest : public GameTest {};

uint32_t Le32(const unsigned char* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

TEST_F(ShellTest, WindowAndComponentsAreSetUpAsStored) {
  const auto& backend = game->backend;
  EXPECT_TRUE(backend.windowOpen);
  EXPECT_TRUE(backend.windowBorderless);
  EXPECT_EQ(backend.windowLeft, 192);
  EXPECT_EQ(backend.windowTop, 114);
  EXPECT_EQ(backend.windowWidth, 688);
  EXPECT_EQ(backend.windowHeight, 446);
  EXPECT_EQ(Form().Caption, "mainForm");

  // The viewer fills the window; the splash panel lies over it with its
  // picture stretched inside the bevel.
  EXPECT_EQ(Form().Viewer.Left, 0);
  EXPECT_EQ(Form().Viewer.Top, 0);
  EXPECT_EQ(Form().Viewer.Width, 688);
  EXPECT_EQ(Form().Viewer.Height, 446);
  EXPECT_EQ(Form().Viewer.Camera, Form().Camera);
  EXPECT_TRUE(Form().panel.Visible);
  EXPECT_EQ(Form().panel.Width, 689);
  EXPECT_EQ(Form().panel.Height, 449);
  EXPECT_EQ(Form().img.Left, 1);
  EXPECT_EQ(Form().img.Top, 1);
  EXPECT_EQ(Form().img.Width, 687);
  EXPECT_EQ(Form().img.Height, 447);
  EXPECT_TRUE(Form().img.Stretch);
  ASSERT_NE(Form().img.Picture, nullptr);
  EXPECT_EQ(Form().img.Picture->Width, 400);
  EXPECT_EQ(Form().img.Picture->Height, 400);
  // 256 colours: 8 bits per pixel in the stored bitmap.
  ASSERT_GT(kSplashBitmapSize, 54u);
  EXPECT_EQ(kSplashBitmap[28] | kSplashBitmap[29] << 8, 8);
  EXPECT_EQ(Le32(kSplashBitmap + 18), 400u);

  EXPECT_TRUE(Form().Cadencer.Enabled());
  EXPECT_EQ(Form().Cadencer.Mode, platform::cmASAP);
  EXPECT_TRUE(Form().timer.Enabled());
  EXPECT_EQ(Form().timer.Interval, 1000);
  EXPECT_EQ(Form().splashTicks, 0);

  EXPECT_EQ(Form().Font.FontName, "Trebuchet MS");
  EXPECT_EQ(Form().Font.CharHeight, 16);
  EXPECT_TRUE(Form().Font.Bold);
  EXPECT_TRUE(Form().Font.Italic);
  EXPECT_EQ(Form().Font.RangeStart, 32);
  EXPECT_EQ(Form().Font.RangeStop, 255);
}

TEST_F(ShellTest, SceneGraphHoldsTheNodesInOrder) {
  const auto& root = Form().scene.Objects();
  const platform::TGLBaseSceneObject* node = root.FirstChild();
  ASSERT_EQ(node, Form().mainMenu);
  node = node->NextSibling();
  ASSERT_EQ(node, Form().world);
  node = node->NextSibling();
  ASSERT_EQ(node, Form().Camera);
  node = node->NextSibling();
  ASSERT_EQ(node, Form().inGameUI);
  EXPECT_EQ(node->NextSibling(), nullptr);

  EXPECT_EQ(Form().LightSource->Parent(), Form().Camera);
  EXPECT_EQ(Form().score->Parent(), Form().inGameUI);
  EXPECT_EQ(Form().score->X(), 600);
  EXPECT_EQ(Form().score->Y(), 10);
  EXPECT_EQ(Form().score->BitmapFont, &Form().Font);
  EXPECT_EQ(Form().score->Text, "score");

  const platform::TGLCamera& camera = *Form().Camera;
  EXPECT_EQ(camera.CameraStyle, platform::csOrthogonal);
  EXPECT_FLOAT_EQ(camera.SceneScale, 0.2f);
  EXPECT_FLOAT_EQ(camera.FocalLength, 50);
  EXPECT_FLOAT_EQ(camera.DepthOfView, 100);
  EXPECT_FLOAT_EQ(camera.X(), 0);
  EXPECT_FLOAT_EQ(camera.Y(), -10);
  EXPECT_FLOAT_EQ(camera.Z(), 1);
  // 10 world units across the 688-pixel width.
  platform::TViewRect view = camera.OrthoView(688, 446);
  EXPECT_NEAR(view.Right - view.Left, 10.0f, 1e-4);
  EXPECT_NEAR(view.PixelsPerUnit, 68.8f, 1e-3);
}

// One-second timer: the panel hides at tick 3, the timer stops at tick 5,
// and frame steps run all along.
TEST_F(ShellTest, SplashTimelineHidesAtThirdTickAndStopsAtFifth) {
  // The buttons turn additive at their first refresh, which only a frame
  // step does: it shows that steps run under the splash.
  ASSERT_TRUE(game->RunFrame(0.25));
  EXPECT_EQ(Manager().btnStart->Material.BlendingMode, platform::bmAdditive);

  struct Expect {
    double time;
    int ticks;
    bool panelVisible, timerEnabled;
  };
  const Expect timeline[] = {
      {0.75, 0, true, true},  {1.0, 1, true, true},   {1.75, 1, true, true},
      {2.0, 2, true, true},   {2.75, 2, true, true},  {3.0, 3, false, true},
      {3.5, 3, false, true},  {4.0, 4, false, true},  {4.75, 4, false, true},
      {5.0, 5, false, false}, {9.0, 5, false, false}, {60.0, 5, false, false},
  };
  double now = 0.25;
  int framesBefore = game->backend.framesRendered;
  for (const Expect& e : timeline) {
    while (now < e.time - 1e-9) {
      ASSERT_TRUE(game->RunFrame(0.25));
      now += 0.25;
    }
    SCOPED_TRACE(testing::Message() << "t = " << e.time << " s");
    EXPECT_EQ(Form().splashTicks, e.ticks);
    EXPECT_EQ(Form().panel.Visible, e.panelVisible);
    EXPECT_EQ(Form().timer.Enabled(), e.timerEnabled);
    EXPECT_TRUE(Form().Cadencer.Enabled());
  }
  EXPECT_EQ(game->backend.framesRendered - framesBefore,
            static_cast<int>((60.0 - 0.25) / 0.25 + 0.5));
  EXPECT_TRUE(game->backend.messages.empty()) << game->MessagesUtf8();
}

TEST_F(ShellTest, MouseDuringSplashReachesNothing) {
  dir.WriteFile("level1", "");
  for (int i = 0; i < 11; ++i) ASSERT_TRUE(game->RunFrame(0.25));  // t = 2.75 s
  ASSERT_TRUE(Form().panel.Visible);

  ASSERT_TRUE(MoveTo(*game, kStartX, kStartY));
  EXPECT_FALSE(Manager().btnStart->Active) << "hover seen through the splash";
  ASSERT_TRUE(ClickAt(*game, kStartX, kStartY));
  EXPECT_EQ(Manager().state, kStateMenu) << "the start button was clicked through the splash";
  EXPECT_EQ(Manager().player, nullptr);
  ASSERT_TRUE(ClickAt(*game, kExitX, kExitY)) << "the exit button was clicked through the splash";

  ASSERT_TRUE(game->RunFrame(0.25));  // tick 3
  ASSERT_FALSE(Form().panel.Visible);
  ASSERT_TRUE(MoveTo(*game, kStartX, kStartY));
  EXPECT_TRUE(Manager().btnStart->Active);
  ASSERT_TRUE(ClickAt(*game, kStartX, kStartY));
  EXPECT_EQ(Manager().state, kStatePlaying);
  EXPECT_NE(Manager().player, nullptr);
}

// A frame step that fails shows the error and switches the frame clock off;
// the splash timer's third tick switches it on again.
TEST_F(ShellTest, FailedFrameStepStopsTheClockUntilTheThirdTick) {
  dir.WriteFile("level1", "");
  ASSERT_TRUE(game->RunFrame(0.5));
  // The menu cannot be clicked under the splash, so the game is started
  // directly and the player put at the end of the street; level2 is missing.
  Manager().StartGame();
  Manager().player->SetY(kLevelEndY);
  ASSERT_TRUE(game->RunFrame(0.25));  // t = 0.75

  ASSERT_EQ(game->backend.messages.size(), 1u) << game->MessagesUtf8();
  const auto& error = game->backend.messages[0];
  EXPECT_EQ(error.kind, TMessageKind::Error);
  EXPECT_EQ(error.utf8,
            "Cannot open file \"" + dir.Path() + "/level2\". No such file or directory.");
  EXPECT_FALSE(Form().Cadencer.Enabled());
  EXPECT_EQ(Manager().level, 2);

  // Frozen: no step runs while the clock is off.
  const float frozenPoints = Manager().points;
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(game->RunFrame(0.25));  // t = 2.75
  EXPECT_EQ(Manager().points, frozenPoints);
  EXPECT_EQ(game->backend.messages.size(), 1u);
  EXPECT_EQ(Form().score->Text, std::to_string(static_cast<int>(frozenPoints)));

  // Tick 3 restarts the clock; the player still stands at the end, so the
  // first step changes the level again, this time to an existing file.
  dir.WriteFile("level3", Element("GRASS", 0.5f, 3.5f));
  ASSERT_TRUE(game->RunFrame(0.25));  // t = 3.0
  EXPECT_EQ(Form().splashTicks, 3);
  EXPECT_TRUE(Form().Cadencer.Enabled());
  EXPECT_EQ(Manager().points, frozenPoints + 1);
  EXPECT_EQ(Manager().level, 3);
  ASSERT_EQ(game->backend.messages.size(), 2u);
  EXPECT_EQ(game->backend.messages[1].utf8, "Уровень 3");
  EXPECT_FLOAT_EQ(Manager().player->Y(), kPlayerStartY);

  ASSERT_TRUE(game->RunFrame(0.25));
  EXPECT_EQ(Manager().points, frozenPoints + 2) << "the clock should keep running";
}

// A box's own message loop keeps the window timers: a box open from 0.75 s
// to 3.75 s sees the splash ticks 1 to 3 at their times, the window redrawn
// after each, and the splash gone before it closes. The frame clock stands
// still meanwhile; a failed step switched it off before its box, so tick 3
// inside the box switches it on again.
TEST_F(ShellTest, TimersTickWhileABoxIsOpenAndTheFrameClockWaits) {
  dir.WriteFile("level1", "");
  dir.WriteFile("level3", "");
  ASSERT_TRUE(game->RunFrame(0.5));
  Manager().StartGame();
  Manager().player->SetY(kLevelEndY);  // level2 is missing: the next step fails
  const float points = Manager().points;

  struct InTheBox {
    int ticks;
    bool panelVisible, clockOn;
    int redraws;
    float points;
  };
  std::vector<InTheBox> seen;
  const int framesBefore = game->backend.framesRendered;
  game->backend.messageBoxSeconds = 3.0;
  game->backend.onMessage = [&](const auto&) {
    seen.push_back({Form().splashTicks, Form().panel.Visible, Form().Cadencer.Enabled(),
                    game->backend.framesRendered - framesBefore, Manager().points});
  };
  ASSERT_TRUE(game->RunFrame(0.25));  // t = 0.75: the step fails, its box stays until 3.75
  ASSERT_EQ(seen.size(), 1u) << game->MessagesUtf8();
  EXPECT_EQ(game->backend.messages[0].kind, TMessageKind::Error);
  EXPECT_EQ(seen[0].ticks, 3) << "the splash timer stood still while the box was open";
  EXPECT_FALSE(seen[0].panelVisible);
  EXPECT_TRUE(seen[0].clockOn) << "tick 3 inside the box did not switch the clock on";
  EXPECT_EQ(seen[0].redraws, 3) << "the window was not redrawn after each tick";
  EXPECT_EQ(seen[0].points, points + 1) << "a frame step ran while the box was open";
  EXPECT_EQ(Form().splashTicks, 3);

  // The clock, switched on at 3.0 s, measures from then; the player still
  // stands at the end, so this step goes on to level 3.
  game->backend.messageBoxSeconds = 0;
  ASSERT_TRUE(game->RunFrame(0.25));  // t = 4.0
  EXPECT_TRUE(Form().Cadencer.Enabled());
  EXPECT_EQ(Manager().points, points + 2);
  EXPECT_EQ(Manager().level, 3);
  EXPECT_EQ(Form().splashTicks, 4);
}

// After the splash nothing switches the clock on again: the game stays
// frozen until the window closes, and the advanced level is what is saved.
TEST_F(ShellTest, FailedFrameStepAfterSplashFreezesTheGame) {
  dir.WriteFile("level1", "");
  PassSplash(*game);
  ASSERT_TRUE(ClickAt(*game, kStartX, kStartY));
  Hold(*game, platform::VK_UP);
  ASSERT_TRUE(game->RunFrame(17.0));
  ASSERT_EQ(Shown(*game, TMessageKind::Error).size(), 1u) << game->MessagesUtf8();
  ASSERT_FALSE(Form().Cadencer.Enabled());

  const float y = Manager().player->Y();
  const float points = Manager().points;
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(game->RunFrame(0.5));
  EXPECT_FALSE(Form().Cadencer.Enabled());
  EXPECT_EQ(Manager().player->Y(), y);
  EXPECT_EQ(Manager().points, points);
  // The mouse still reaches the manager, which ignores it while playing.
  ASSERT_TRUE(ClickAt(*game, kExitX, kExitY));
  EXPECT_EQ(game->backend.messages.size(), 1u);

  game->backend.QueueClose();
  EXPECT_FALSE(game->RunFrame(0));
  game.reset();
  EXPECT_EQ(dir.ReadFile("Save"), "2\r\n");
}

// What leaves the form without a manager (its construction fails, or the
// form's font cannot be loaded, so that it is never made), and the message
// shown.
struct NoManagerCase {
  const char* name;
  void (*prepare)(const TempWorkDir&);
  const char* message;
  // The background was built before the failure and stays in the scene.
  bool backgroundStays = false;
  // What the back end says when it loads a font, if it fails.
  const char* fontError = "";
};

class NoManagerTest : public testing::TestWithParam<NoManagerCase> {};

TEST_P(NoManagerTest, GameRunsWithoutManagerAndWritesNothing) {
  const NoManagerCase& c = GetParam();
  TempWorkDir dir;
  WriteGameFiles(dir, 1);
  dir.WriteFile("level1", "");
  c.prepare(dir);
  const bool hadSave = dir.Exists("Save");
  const std::string oldSave = hadSave ? dir.ReadFile("Save") : "";
  {
    HeadlessGame game(
        [&](platform::THeadlessBackend& backend) { backend.fontError = c.fontError; });
    ASSERT_EQ(game.Manager(), nullptr);
    // The form's one font is loaded once, at the start, whatever follows.
    EXPECT_EQ(game.backend.fontsLoaded, std::vector<std::string>{"Trebuchet MS"});
    ASSERT_EQ(game.backend.messages.size(), 1u) << game.MessagesUtf8();
    EXPECT_EQ(game.backend.messages[0].kind, TMessageKind::Error);
    EXPECT_EQ(game.backend.messages[0].utf8, c.message);
    EXPECT_TRUE(game.backend.windowOpen);

    PassSplash(game);
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(game.RunFrame(0.1));
    EXPECT_EQ(game.Form().score->Text, "score") << "a frame step ran without a manager";
    ASSERT_TRUE(MoveTo(game, kStartX, kStartY));
    ASSERT_TRUE(ClickAt(game, kStartX, kStartY));
    ASSERT_TRUE(ClickAt(game, kExitX, kExitY)) << "the exit button acted without a manager";
    EXPECT_EQ(game.backend.messages.size(), 1u) << game.MessagesUtf8();
    // No menu: no buttons, and nothing in the menu group with a picture.
    for (auto* node = game.Form().mainMenu->FirstChild(); node; node = node->NextSibling()) {
      EXPECT_EQ(dynamic_cast<TMyButton*>(node), nullptr);
      auto* sprite = dynamic_cast<platform::TGLHUDSprite*>(node);
      if (sprite && !c.backgroundStays) {
        EXPECT_EQ(sprite->Material.Texture.Picture(), nullptr);
      }
    }

    game.backend.QueueClose();
    EXPECT_FALSE(game.RunFrame(0));
  }
  ASSERT_EQ(dir.Exists("Save"), hadSave);
  if (hadSave) {
    EXPECT_EQ(dir.ReadFile("Save"), oldSave);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Causes, NoManagerTest,
    testing::Values(NoManagerCase{"MissingSave", [](const TempWorkDir& d) { d.Remove("Save"); },
                                  "File not found."},
                    NoManagerCase{"WordInSave",
                                  [](const TempWorkDir& d) { d.WriteFile("Save", "level3\r\n"); },
                                  "Invalid numeric input."},
                    NoManagerCase{"MissingMenuBackground",
                                  [](const TempWorkDir& d) { d.Remove("Image/gui/back.bmp"); },
                                  "Could not open file: Image\\gui\\back.bmp."},
                    NoManagerCase{"MissingButtonPicture",
                                  [](const TempWorkDir& d) { d.Remove("Image/GUI/button.bmp"); },
                                  "Could not open file: Image\\GUI\\button.bmp.", true},
                    // Before the manager: a "Save" that would fail is not
                    // even read.
                    NoManagerCase{"FontThatCannotBeLoaded",
                                  [](const TempWorkDir& d) { d.WriteFile("Save", "level3\r\n"); },
                                  "Cannot open file \"/game/fonts/DejaVuSans-BoldOblique.ttf\". No "
                                  "such file or directory.",
                                  false,
                                  "Cannot open file \"/game/fonts/DejaVuSans-BoldOblique.ttf\". No "
                                  "such file or directory"}),
    [](const testing::TestParamInfo<NoManagerCase>& info) { return std::string(info.param.name); });

// The system's close command ends the program like the exit button: the
// manager is destroyed and writes the level it holds.
TEST(ShellEndTest, CloseRequestAndExitButtonBothWriteSave) {
  for (bool viaExitButton : {false, true}) {
    SCOPED_TRACE(viaExitButton ? "exit button" : "close request");
    TempWorkDir dir;
    WriteGameFiles(dir, 1);
    dir.WriteFile("Save", "\r\n  3  \r\nrest of the file\r\n");
    {
      HeadlessGame game;
      ASSERT_NE(game.Manager(), nullptr) << game.MessagesUtf8();
      ASSERT_EQ(game.Manager()->level, 3);
      PassSplash(game);
      if (viaExitButton) {
        EXPECT_FALSE(ClickAt(game, kExitX, kExitY));
      } else {
        game.backend.QueueClose();
        EXPECT_FALSE(game.RunFrame(0));
      }
      EXPECT_TRUE(platform::Application->Terminated());
      EXPECT_FALSE(game.RunFrame(1.0)) << "the message loop went on after the window closed";
      EXPECT_EQ(dir.ReadFile("Save"), "\r\n  3  \r\nrest of the file\r\n")
          << "written before the end";
    }
    EXPECT_EQ(dir.ReadFile("Save"), "3\r\n");
  }
}

}  // namespace
