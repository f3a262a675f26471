// A game from the start button on: the world, the frame step, points and the
// score text, the end of a level, the level change with its box, the modal
// box time, the end of the game, and Escape back to the menu.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scenario.h"
#include "type_of.h"

namespace {

using namespace scenario;
using platform::VK_ESCAPE;
using platform::VK_RIGHT;
using platform::VK_UP;
using testsupport::GameTest;
using testsupport::TempWorkDir;
using testsupport::WriteGameFiles;

const char kIntro[] =
    "Было очередное праздование.\r"
    "Вы не помните чего.\r"
    " Но помните, что надо вернуться домой.\r"
    "Ваша цель: пройти до конца уровня задев как можно меньше прохожих\r"
    " и набрать побольше очков";

// A game built with "Save" holding a level; the test writes the level files
// it needs and starts it.
class PlayTest : public GameAtLevelTest {
 protected:
  // Clicks the start button; the frame step of that pass covers `seconds`.
  void Start(double seconds = 0) { ASSERT_TRUE(ClickAt(*game, kStartX, kStartY, seconds)); }
  TAlkash& Player() { return *game->Manager()->player; }
};

TEST_F(PlayTest, StartBuildsThePlayerFirstThenTheLevel) {
  dir.WriteFile("level1", Element("GRASS", -3.5f, 2.5f) + Element("ASFALT", 0.5f, 2.5f, 2) +
                              Element("LIGHT", 2.5f, 1.5f) + Element("CITIZEN", -1.5f, 4.5f));
  Build(1);
  Start();
  EXPECT_TRUE(game->backend.messages.empty()) << game->MessagesUtf8();
  EXPECT_EQ(M().state, kStatePlaying);
  std::vector<TGameObject*> objects = Objects(*game);
  ASSERT_EQ(objects.size(), 5u);
  EXPECT_EQ(objects[0], M().player);
  EXPECT_EQ(testsupport::TypeOf(*objects[0]), typeid(TAlkash));
  EXPECT_EQ(testsupport::TypeOf(*objects[1]), typeid(TGrass));
  EXPECT_EQ(testsupport::TypeOf(*objects[2]), typeid(TAsfalt));
  EXPECT_EQ(objects[2]->TypeNumber, 2);
  EXPECT_EQ(testsupport::TypeOf(*objects[3]), typeid(TLighter));
  EXPECT_EQ(testsupport::TypeOf(*objects[4]), typeid(TCitizen));
  EXPECT_FLOAT_EQ(Player().X(), 0.5f);
  EXPECT_FLOAT_EQ(Player().Y(), -10);
  EXPECT_FLOAT_EQ(Player().Z(), 0.1f);
  for (TGameObject* obj : objects) EXPECT_EQ(obj->Parent(), game->Form().world);

  // The step of the click's pass already ran: world shown, one point.
  EXPECT_FALSE(game->Form().mainMenu->Visible());
  EXPECT_TRUE(game->Form().world->Visible());
  EXPECT_TRUE(game->Form().inGameUI->Visible());
  EXPECT_EQ(M().points, 1);
  EXPECT_EQ(ScoreText(*game), "1");
  // The camera follows the player, two units ahead.
  EXPECT_FLOAT_EQ(game->Form().Camera->Y(), -8);
}

// The intro belongs to a start at level 4 only, never to a level change.
TEST(IntroTest, ShownOnlyWhenAGameStartsAtLevelFour) {
  for (int level = 1; level <= 4; ++level) {
    SCOPED_TRACE(testing::Message() << "start at level " << level);
    TempWorkDir dir;
    WriteGameFiles(dir, level);
    for (int n = level; n <= 4; ++n) dir.WriteFile("level" + std::to_string(n), "");
    HeadlessGame game;
    ASSERT_NE(game.Manager(), nullptr);
    PassSplash(game);
    ASSERT_TRUE(ClickAt(game, kStartX, kStartY));
    std::vector<std::string> expected;
    if (level == 4) expected.push_back(kIntro);
    EXPECT_EQ(Shown(game, TMessageKind::Information), expected);
    if (level == 3) {
      Hold(game, VK_UP);
      ASSERT_TRUE(game.RunFrame(17.0));
      EXPECT_EQ(Shown(game, TMessageKind::Information), std::vector<std::string>{"Уровень 4"});
    }
    EXPECT_TRUE(Shown(game, TMessageKind::Error).empty()) << game.MessagesUtf8();
  }
}

// The intro's exact bytes, and the reset of the points after it closes.
TEST_F(PlayTest, IntroIsOneBoxWithCarriageReturnsAndPointsResetAfterIt) {
  dir.WriteFile("level4", "");
  Build(4);
  Start();
  ASSERT_EQ(game->backend.messages.size(), 1u);
  EXPECT_EQ(game->backend.messages[0].text, platform::Utf8ToAnsi(kIntro));
  EXPECT_EQ(game->backend.messages[0].kind, TMessageKind::Information);
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(game->RunFrame(0));
  ASSERT_EQ(M().points, 5);

  Hold(*game, VK_ESCAPE);
  ASSERT_TRUE(game->RunFrame(0));
  Hold(*game, VK_ESCAPE, false);
  float pointsInBox = -1;
  game->backend.onMessage = [&](const auto&) { pointsInBox = game->Manager()->points; };
  Start();
  EXPECT_EQ(game->backend.messages.size(), 2u);
  EXPECT_EQ(pointsInBox, 6) << "points are reset only after the intro is closed";
  EXPECT_EQ(M().points, 1);
}

// Y 6.99 is not the end of the street; Y 7.0 is, in that very step.
TEST_F(PlayTest, LevelEndsInTheStepThatReachesSeven) {
  dir.WriteFile("level1", "");
  dir.WriteFile("level2", "");
  Build(1);
  Start();
  Hold(*game, VK_UP);
  ASSERT_TRUE(game->RunFrame(16.99));
  EXPECT_FLOAT_EQ(Player().Y(), 6.99f);
  EXPECT_EQ(M().level, 1);
  EXPECT_TRUE(game->backend.messages.empty());

  // Start again (Escape, then the button) and walk to exactly 7.0.
  Hold(*game, VK_UP, false);
  Hold(*game, VK_ESCAPE);
  ASSERT_TRUE(game->RunFrame(0));
  Hold(*game, VK_ESCAPE, false);
  Start();
  ASSERT_FLOAT_EQ(Player().Y(), -10);
  Hold(*game, VK_UP);
  ASSERT_TRUE(game->RunFrame(8.5));
  EXPECT_EQ(M().level, 1);
  ASSERT_TRUE(game->RunFrame(8.5));
  EXPECT_EQ(M().level, 2);
  EXPECT_EQ(Shown(*game, TMessageKind::Information), std::vector<std::string>{"Уровень 2"});
  EXPECT_FLOAT_EQ(Player().Y(), -10);
}

// A level change appends the next level, keeps the points and the player's
// X, and puts player and camera back to Y -10; "Save" is not touched.
TEST_F(PlayTest, LevelChangeAppendsNextLevelAndKeepsPoints) {
  dir.WriteFile("level1", Element("GRASS", 4.5f, 20.5f) + Element("CITIZEN", 4.5f, 30));
  dir.WriteFile("level2", Element("CITIZEN", -3.5f, 5) + Element("ASFALT", -2.5f, 0.5f, 3));
  Build(1);
  Start();  // points 1
  Hold(*game, VK_UP);
  Hold(*game, VK_RIGHT);
  ASSERT_TRUE(game->RunFrame(1.0));  // points 2, at (1.5, -9)
  Hold(*game, VK_RIGHT, false);
  ASSERT_TRUE(game->RunFrame(15.0));  // points 3, Y 6
  EXPECT_EQ(M().level, 1);
  ASSERT_TRUE(game->RunFrame(1.0));  // points 4, Y 7: level 2

  EXPECT_EQ(M().level, 2);
  EXPECT_EQ(M().points, 4);
  EXPECT_EQ(ScoreText(*game), "4");
  EXPECT_EQ(Shown(*game, TMessageKind::Information), std::vector<std::string>{"Уровень 2"});
  EXPECT_FLOAT_EQ(Player().X(), 1.5f);
  EXPECT_FLOAT_EQ(Player().Y(), -10);
  EXPECT_FLOAT_EQ(game->Form().Camera->Y(), -10);
  std::vector<TGameObject*> objects = Objects(*game);
  ASSERT_EQ(objects.size(), 5u) << "the finished level's objects stay, the next level's follow";
  EXPECT_EQ(objects[0], M().player);
  EXPECT_EQ(testsupport::TypeOf(*objects[1]), typeid(TGrass));
  EXPECT_EQ(testsupport::TypeOf(*objects[2]), typeid(TCitizen));
  EXPECT_EQ(testsupport::TypeOf(*objects[3]), typeid(TCitizen));
  EXPECT_FLOAT_EQ(objects[3]->Y(), 5)
      << "the new level's passers-by start where the file puts them";
  EXPECT_EQ(testsupport::TypeOf(*objects[4]), typeid(TAsfalt));
  EXPECT_EQ(objects[4]->TypeNumber, 3);
  EXPECT_EQ(dir.ReadFile("Save"), "1\r\n") << "the progress file is written only at the end";

  Hold(*game, VK_UP, false);
  ASSERT_TRUE(game->RunFrame(0.5));
  EXPECT_EQ(M().points, 5);
  EXPECT_FLOAT_EQ(game->Form().Camera->Y(), -8);
}

// While a box is open no step runs; its time goes into the next step: the
// passers-by walk 0.5 units and a held arrow 1 unit per second of it.
TEST_F(PlayTest, TimeInTheLevelBoxCountsIntoTheNextStep) {
  dir.WriteFile("level1", "");
  dir.WriteFile("level2", Element("CITIZEN", -3.5f, 5));
  Build(1);
  Start();
  Hold(*game, VK_UP);
  game->backend.messageBoxSeconds = 2.5;
  ASSERT_TRUE(game->RunFrame(17.0));
  ASSERT_EQ(M().level, 2) << game->MessagesUtf8();
  ASSERT_EQ(game->backend.messages.size(), 1u);
  TGameObject* citizen = AllOf<TCitizen>(*game).at(0);
  ASSERT_FLOAT_EQ(citizen->Y(), 5);

  ASSERT_TRUE(game->RunFrame(0.5));
  EXPECT_FLOAT_EQ(Player().Y(), -10 + 3.0f);
  EXPECT_FLOAT_EQ(citizen->Y(), 5 - 0.5f * 3.0f);
}

TEST_F(PlayTest, TimeInTheIntroBoxCountsIntoTheFirstStep) {
  dir.WriteFile("level4", Element("CITIZEN", -3.5f, 5));
  Build(4);
  Hold(*game, VK_UP);
  game->backend.messageBoxSeconds = 2.0;
  Start(0.25);
  ASSERT_EQ(game->backend.messages.size(), 1u);
  EXPECT_FLOAT_EQ(Player().Y(), -10 + 2.25f);
  EXPECT_FLOAT_EQ(AllOf<TCitizen>(*game).at(0)->Y(), 5 - 0.5f * 2.25f);
  EXPECT_EQ(M().points, 1);
}

// Keys are the keyboard's state at the step, never remembered presses: a key
// let go while the level box is open does not move the player after it, a
// tap made and over inside the intro box is not seen, and a key pressed in
// the box and still held walks the player for the whole of the box's time.
struct BoxKeyCase {
  const char* name;
  int saveLevel;
  int key;
  bool downInBox, upInBox;  // what the player does while the box is open
  float dx, dy;             // movement of the first step after the box, per box second
  bool menuAfter;
};
void PrintTo(const BoxKeyCase& c, std::ostream* os) { *os << c.name; }

class BoxKeyTest : public PlayTest, public testing::WithParamInterface<BoxKeyCase> {};

TEST_P(BoxKeyTest, StepAfterTheBoxSeesTheKeysHeldThen) {
  const BoxKeyCase& c = GetParam();
  dir.WriteFile("level1", "");
  dir.WriteFile("level2", "");
  dir.WriteFile("level4", "");
  Build(c.saveLevel);
  bool boxed = false;
  game->backend.onMessage = [&](const auto&) {
    boxed = true;
    if (c.downInBox) Hold(*game, c.key, true);
    if (c.upInBox) Hold(*game, c.key, false);
  };
  game->backend.messageBoxSeconds = 4.0;
  float stepTime = 4.0f;
  if (c.saveLevel == 4) {
    Start();  // the intro box, then the step of the same pass
  } else {
    game->backend.messageBoxSeconds = 0;
    Start();
    game->backend.messageBoxSeconds = 4.0;
    // Walk to the level's end with the key held; that step opens the box.
    Hold(*game, c.key);
    ASSERT_TRUE(game->RunFrame(17.0));
    ASSERT_FLOAT_EQ(Player().Y(), -10);
    ASSERT_TRUE(game->RunFrame(0.25));
    stepTime += 0.25f;
  }
  ASSERT_TRUE(boxed) << game->MessagesUtf8();
  EXPECT_FLOAT_EQ(Player().X(), 0.5f + c.dx * stepTime);
  EXPECT_FLOAT_EQ(Player().Y(), -10 + c.dy * stepTime);
  ASSERT_TRUE(game->RunFrame(0.1));
  EXPECT_EQ(M().state, c.menuAfter ? kStateMenu : kStatePlaying);
  EXPECT_EQ(M().level, c.saveLevel == 1 ? 2 : c.saveLevel) << "a level was skipped";
}

INSTANTIATE_TEST_SUITE_P(
    Keys, BoxKeyTest,
    testing::Values(BoxKeyCase{"UpLetGoInTheLevelBox", 1, VK_UP, false, true, 0, 0, false},
                    BoxKeyCase{"EscapeTappedInTheIntroBox", 4, VK_ESCAPE, true, true, 0, 0, false},
                    BoxKeyCase{"RightPressedInTheIntroBox", 4, VK_RIGHT, true, false, 1, 0, false}),
    [](const testing::TestParamInfo<BoxKeyCase>& info) { return std::string(info.param.name); });

// Clicks made on the window while a box is open never reach it; a close
// request made then is carried out after the box.
TEST_F(PlayTest, MouseInputDuringABoxIsDroppedAndACloseWaits) {
  dir.WriteFile("level1", "");
  Build(1);
  const std::string picture = dir.ReadFile("Image/GUI/button.bmp");
  ASSERT_FALSE(picture.empty());
  dir.Remove("Image/GUI/button.bmp");
  game->backend.onMessage = [&](const auto&) {
    // The picture is back and the start button is clicked, all in the box.
    dir.WriteFile("Image/GUI/button.bmp", picture);
    game->backend.QueueMouse(platform::TMouseAction::Move, kStartX, kStartY);
    game->backend.QueueClick(kStartX, kStartY);
    game->backend.QueueClose();
  };
  // The missing picture: an error box; the close request ends the pass.
  EXPECT_FALSE(MoveTo(*game, 10, 10)) << "the close request made during the box was lost";
  ASSERT_EQ(game->backend.messages.size(), 1u) << game->MessagesUtf8();
  EXPECT_EQ(M().state, kStateMenu) << "the click made during the box started a game";
  EXPECT_FALSE(M().btnStart->Active);
}

// The end of the last level: the final message with the points, the window
// closes, and "Save" keeps the last level played.
TEST_F(PlayTest, FinishingLevelFourShowsThePointsAndEndsTheProgram) {
  dir.WriteFile("level4", "");
  Build(4);
  Start();                                                      // step 1
  for (int i = 0; i < 88; ++i) ASSERT_TRUE(game->RunFrame(0));  // steps 2 .. 89
  Hold(*game, VK_UP);
  for (int i = 0; i < 33; ++i) ASSERT_TRUE(game->RunFrame(0.5));  // steps 90 .. 122, Y 6.5
  ASSERT_EQ(M().points, 122);
  EXPECT_FALSE(game->RunFrame(0.5))
      << "the program should end after the final message";  // step 123

  std::vector<std::string> shown = Shown(*game, TMessageKind::Information);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0], kIntro);
  EXPECT_EQ(shown[1], "Вы дошли домой.\rИ при этом зарабоали123 очков");
  EXPECT_EQ(M().level, 4);
  EXPECT_EQ(dir.ReadFile("Save"), "4\r\n") << "written only when the program ends";
  game.reset();
  EXPECT_EQ(dir.ReadFile("Save"), "4\r\n");

  // The next run goes on at level 4 and shows the intro again.
  HeadlessGame again;
  ASSERT_NE(again.Manager(), nullptr);
  EXPECT_EQ(again.Manager()->level, 4);
  PassSplash(again);
  ASSERT_TRUE(ClickAt(again, kStartX, kStartY));
  EXPECT_EQ(Shown(again, TMessageKind::Information), std::vector<std::string>{kIntro});
}

// A level above 4 (only "Save" can ask for one) ends the game as soon as it
// is finished, and the file keeps that number.
TEST_F(PlayTest, GameStartedAboveLevelFourEndsWhenThatLevelIsFinished) {
  dir.WriteFile("level6", Element("CITIZEN", 0.5f, -10));
  Build(6);
  Start();  // 1 - 5 = -4
  Hold(*game, VK_UP);
  EXPECT_FALSE(game->RunFrame(17.0));  // -4 + 1 = -3
  EXPECT_EQ(Shown(*game, TMessageKind::Information),
            std::vector<std::string>{"Вы дошли домой.\rИ при этом зарабоали-3 очков"});
  game.reset();
  EXPECT_EQ(dir.ReadFile("Save"), "6\r\n");
}

// Escape shows the menu from the next step; the world stays as it was; the
// start button then begins the same level again with 0 points.
TEST_F(PlayTest, EscapeReturnsToMenuAndStartRestartsTheSameLevel) {
  dir.WriteFile("level1", "");
  dir.WriteFile("level2", Element("CITIZEN", -3.5f, 5) + Element("GRASS", -4.5f, 0.5f));
  Build(1);
  Start();
  Hold(*game, VK_UP);
  ASSERT_TRUE(game->RunFrame(17.0));  // level 2
  ASSERT_TRUE(game->RunFrame(2.0));
  ASSERT_EQ(M().level, 2);
  ASSERT_EQ(M().points, 3);
  Hold(*game, VK_UP, false);

  Hold(*game, VK_ESCAPE);
  ASSERT_TRUE(game->RunFrame(0.5));  // this step still plays
  EXPECT_EQ(M().state, kStateMenu);
  EXPECT_EQ(M().points, 4);
  EXPECT_FALSE(game->Form().mainMenu->Visible());
  EXPECT_TRUE(game->Form().world->Visible());
  TGameObject* citizen = AllOf<TCitizen>(*game).at(0);
  const float citizenY = citizen->Y();
  ASSERT_FLOAT_EQ(citizenY, 5 - 0.5f * 2.5f);

  ASSERT_TRUE(game->RunFrame(0.5));
  EXPECT_TRUE(game->Form().mainMenu->Visible());
  EXPECT_FALSE(game->Form().world->Visible());
  EXPECT_FALSE(game->Form().inGameUI->Visible());
  Hold(*game, VK_ESCAPE, false);
  Hold(*game, VK_UP);
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(game->RunFrame(1.0));
  EXPECT_FLOAT_EQ(citizen->Y(), citizenY) << "the world moved in the menu";
  EXPECT_FLOAT_EQ(Player().Y(), -8);
  EXPECT_EQ(M().points, 4);
  EXPECT_EQ(ScoreText(*game), "4");
  Hold(*game, VK_UP, false);

  Start();
  EXPECT_EQ(M().state, kStatePlaying);
  EXPECT_EQ(M().level, 2);
  EXPECT_EQ(M().points, 1);
  std::vector<TGameObject*> objects = Objects(*game);
  ASSERT_EQ(objects.size(), 3u) << "only the player and level 2";
  EXPECT_EQ(objects[0], M().player);
  EXPECT_FLOAT_EQ(Player().X(), 0.5f);
  EXPECT_FLOAT_EQ(Player().Y(), -10);
  EXPECT_FLOAT_EQ(objects[1]->Y(), 5);
  EXPECT_TRUE(game->backend.messages.size() == 1u) << game->MessagesUtf8();

  game->backend.QueueClose();
  EXPECT_FALSE(game->RunFrame(0));
  game.reset();
  EXPECT_EQ(dir.ReadFile("Save"), "2\r\n");
}

// Points per frame, not per second; 5 taken per passer-by in reach in every
// frame; the score shows the integer with a leading minus when negative.
TEST_F(PlayTest, ScoreTextFollowsThePointsEveryFrame) {
  dir.WriteFile("level1", Element("CITIZEN", 0.5f, -10));
  Build(1);
  Start();
  std::vector<std::string> texts{ScoreText(*game)};
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(game->RunFrame(0));
    texts.push_back(ScoreText(*game));
  }
  Hold(*game, VK_UP);
  for (double dt : {1.0, 0.001, 5.0}) {
    ASSERT_TRUE(game->RunFrame(dt));
    texts.push_back(ScoreText(*game));
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"-4", "-8", "-12", "-16", "-15", "-14", "-13"}));
  EXPECT_EQ(M().points, -13);
}

TEST_F(PlayTest, EveryPasserByInReachCostsFivePoints) {
  dir.WriteFile("level1", Element("CITIZEN", 0.5f, -10) + Element("CITIZEN", 0.5f, -9.5f) +
                              Element("CITIZEN", 1.0f, -10) + Element("CITIZEN", 0.5f, -8.5f) +
                              Element("GRASS", 0.5f, -10));
  Build(1);
  Start();
  EXPECT_EQ(M().points, 1 - 3 * 5);
  EXPECT_EQ(ScoreText(*game), "-14");
}

}  // namespace
