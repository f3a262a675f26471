// Every rule of play that compares with a fixed value, tried just below, at
// and just above that value, so that a "<" where "<=" belongs (or the other
// way round) cannot pass: the end of a level at Y 7, the last level, the
// intro's level, a passer-by's leaving below Y -20, the camera following up
// to Y 4, the reach of 0.8 along each axis, one point per frame whatever its
// length, and a street without walls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scenario.h"

namespace {

using namespace scenario;
using platform::VK_RIGHT;
using platform::VK_UP;

// A game started from the menu at `level`, every level file from there to
// the last one written empty unless `levelText` gives the first one.
class RuleEdgesTest : public GameAtLevelTest {
 protected:
  void StartAt(int level, const std::string& levelText = "") {
    dir.WriteFile("level" + std::to_string(level), levelText);
    for (int n = level + 1; n <= kLastLevel; ++n) dir.WriteFile("level" + std::to_string(n), "");
    Build(level);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(ClickAt(*game, kStartX, kStartY));
    ASSERT_EQ(M().state, kStatePlaying);
    ASSERT_NE(M().player, nullptr);
  }
  TAlkash& Player() { return *M().player; }
};

// ---------------------------------------------------------------- level end

struct LevelEndCase {
  float y;
  bool ends;
};

class LevelEndTest : public RuleEdgesTest, public testing::WithParamInterface<LevelEndCase> {};

// The step in which the player stands at Y 7.0 or more ends the level.
TEST_P(LevelEndTest, LevelEndsFromSevenUp) {
  const LevelEndCase& c = GetParam();
  StartAt(1);
  Player().SetY(c.y);
  ASSERT_TRUE(game->RunFrame(0));
  EXPECT_EQ(M().level, c.ends ? 2 : 1);
  EXPECT_EQ(Shown(*game, TMessageKind::Information),
            c.ends ? std::vector<std::string>{"Уровень 2"} : std::vector<std::string>{});
  EXPECT_FLOAT_EQ(Player().Y(), c.ends ? kPlayerStartY : c.y);
}

INSTANTIATE_TEST_SUITE_P(Edges, LevelEndTest,
                         testing::Values(LevelEndCase{6.99f, false}, LevelEndCase{7.0f, true},
                                         LevelEndCase{7.01f, true}),
                         [](const testing::TestParamInfo<LevelEndCase>& info) {
                           return info.param.y < 7.0f    ? std::string("Below")
                                  : info.param.y == 7.0f ? std::string("At")
                                                         : std::string("Above");
                         });

// ---------------------------------------------------------------- last level

struct LastLevelCase {
  int finished;  // the level walked to its end
  bool gameEnds;
};

class LastLevelTest : public RuleEdgesTest, public testing::WithParamInterface<LastLevelCase> {};

// Finishing a level goes on to the next one up to level 4; a next level
// above 4 ends the game with the final message, and the level stays.
TEST_P(LastLevelTest, NextLevelAboveFourEndsTheGame) {
  const LastLevelCase& c = GetParam();
  StartAt(c.finished);
  game->backend.messages.clear();  // the intro, at level 4
  Player().SetY(kLevelEndY);
  const bool running = game->RunFrame(0);
  EXPECT_EQ(running, !c.gameEnds);
  const std::vector<std::string> shown = Shown(*game, TMessageKind::Information);
  ASSERT_EQ(shown.size(), 1u);
  if (c.gameEnds) {
    EXPECT_EQ(shown[0].rfind("Вы дошли домой.\r", 0), 0u) << shown[0];
    EXPECT_EQ(M().level, c.finished);
  } else {
    EXPECT_EQ(shown[0], "Уровень " + std::to_string(c.finished + 1));
    EXPECT_EQ(M().level, c.finished + 1);
    EXPECT_FLOAT_EQ(Player().Y(), kPlayerStartY);
  }
  EXPECT_TRUE(Shown(*game, TMessageKind::Error).empty()) << game->MessagesUtf8();
}

INSTANTIATE_TEST_SUITE_P(Edges, LastLevelTest,
                         testing::Values(LastLevelCase{2, false}, LastLevelCase{3, false},
                                         LastLevelCase{4, true}, LastLevelCase{5, true}),
                         [](const testing::TestParamInfo<LastLevelCase>& info) {
                           return "Level" + std::to_string(info.param.finished);
                         });

// ---------------------------------------------------------------- intro

// The intro belongs to a start at level 4 only: not at 3, not at 5.
TEST_F(RuleEdgesTest, IntroOnlyAtLevelFourNotBesideIt) {
  for (int level : {3, 4, 5}) {
    SCOPED_TRACE(testing::Message() << "start at level " << level);
    game.reset();
    StartAt(level);
    const std::vector<std::string> shown = Shown(*game, TMessageKind::Information);
    if (level == kIntroLevel) {
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(shown[0].rfind("Было очередное праздование.\r", 0), 0u) << shown[0];
    } else {
      EXPECT_TRUE(shown.empty()) << game->MessagesUtf8();
    }
  }
}

// ---------------------------------------------------------------- passers-by

struct LeavingCase {
  const char* name;
  const char* posY;  // as the level writes it
  bool stays;
};

class PasserByLeavingTest : public RuleEdgesTest,
                            public testing::WithParamInterface<LeavingCase> {};

// A passer-by leaves once its Y is below -20, in the step that finds it
// there; at -20 exactly it stays.
TEST_P(PasserByLeavingTest, LeavesOnlyBelowMinusTwenty) {
  const LeavingCase& c = GetParam();
  StartAt(1, std::string("<CITIZEN>PosX= \"4.5\" PosY= \"") + c.posY + "\"</CITIZEN>");
  // The start's own step took no time: the passer-by stands where the level
  // put it, and that step has already judged it.
  const std::vector<TGameObject*> citizens = AllOf<TCitizen>(*game);
  ASSERT_EQ(citizens.size(), c.stays ? 1u : 0u);
  if (c.stays) {
    EXPECT_FLOAT_EQ(citizens[0]->Y(), std::stof(c.posY));
  }
}

INSTANTIATE_TEST_SUITE_P(Edges, PasserByLeavingTest,
                         testing::Values(LeavingCase{"Above", "-19.99", true},
                                         LeavingCase{"At", "-20", true},
                                         LeavingCase{"Below", "-20.01", false}),
                         [](const testing::TestParamInfo<LeavingCase>& info) {
                           return std::string(info.param.name);
                         });

// ---------------------------------------------------------------- camera

struct CameraCase {
  float cameraY;
  bool follows;
};

class CameraFollowTest : public RuleEdgesTest, public testing::WithParamInterface<CameraCase> {};

// The camera goes to 2 above the player while its Y is at most 4; past 4 it
// stands still.
TEST_P(CameraFollowTest, FollowsWhileAtMostFour) {
  const CameraCase& c = GetParam();
  StartAt(1);
  Player().SetY(0);
  game->Form().Camera->SetY(c.cameraY);
  ASSERT_TRUE(game->RunFrame(0));
  EXPECT_FLOAT_EQ(game->Form().Camera->Y(), c.follows ? 2.0f : c.cameraY);
}

INSTANTIATE_TEST_SUITE_P(Edges, CameraFollowTest,
                         testing::Values(CameraCase{3.99f, true}, CameraCase{4.0f, true},
                                         CameraCase{4.01f, false}),
                         [](const testing::TestParamInfo<CameraCase>& info) {
                           return info.param.cameraY < 4.0f    ? std::string("Below")
                                  : info.param.cameraY == 4.0f ? std::string("At")
                                                               : std::string("Above");
                         });

// ---------------------------------------------------------------- reach

struct ReachCase {
  const char* name;
  float dx, dy, dz;  // the passer-by from the player, who stands at the origin
  bool inReach;
};

class ReachTest : public RuleEdgesTest, public testing::WithParamInterface<ReachCase> {};

// A passer-by at most 0.8 away (Z included) costs 5 points in the step, on
// each axis and in each direction; the step's own point comes on top.
TEST_P(ReachTest, PasserByAtMostPointEightAwayCostsFive) {
  const ReachCase& c = GetParam();
  StartAt(1, Element("CITIZEN", 4.5f, 3.5f));
  const std::vector<TGameObject*> citizens = AllOf<TCitizen>(*game);
  ASSERT_EQ(citizens.size(), 1u);
  // Whole coordinates around the origin keep every difference exact.
  Player().SetPosition(0, 0, 0);
  citizens[0]->SetPosition(c.dx, c.dy, c.dz);
  M().points = 100;
  ASSERT_TRUE(game->RunFrame(0));
  EXPECT_FLOAT_EQ(M().points, c.inReach ? 96.0f : 101.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Edges, ReachTest,
    testing::Values(
        ReachCase{"RightBelow", 0.79f, 0, 0, true}, ReachCase{"RightAt", 0.8f, 0, 0, true},
        ReachCase{"RightAbove", 0.81f, 0, 0, false}, ReachCase{"LeftAt", -0.8f, 0, 0, true},
        ReachCase{"LeftAbove", -0.81f, 0, 0, false}, ReachCase{"UpBelow", 0, 0.79f, 0, true},
        ReachCase{"UpAt", 0, 0.8f, 0, true}, ReachCase{"UpAbove", 0, 0.81f, 0, false},
        ReachCase{"DownAt", 0, -0.8f, 0, true}, ReachCase{"DownAbove", 0, -0.81f, 0, false},
        ReachCase{"FrontBelow", 0, 0, 0.79f, true}, ReachCase{"FrontAt", 0, 0, 0.8f, true},
        ReachCase{"FrontAbove", 0, 0, 0.81f, false}, ReachCase{"BehindAt", 0, 0, -0.8f, true},
        ReachCase{"BehindAbove", 0, 0, -0.81f, false},
        // 0.6 on two axes is 0.849 away: each axis alone is in reach.
        ReachCase{"DiagonalAbove", 0.6f, 0.6f, 0, false},
        ReachCase{"DiagonalBelow", 0.56f, 0.56f, 0, true}),
    [](const testing::TestParamInfo<ReachCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- points

// One point per step, whatever the step's length: a step of no time earns
// its point and a long one earns no more.
TEST_F(RuleEdgesTest, OnePointPerStepWhateverItsLength) {
  StartAt(1);
  // The start's own step has counted its point after the reset.
  float expected = M().points;
  ASSERT_FLOAT_EQ(expected, kPointsPerFrame);
  for (double seconds : {0.0, 0.001, 1.0, 2.5}) {
    SCOPED_TRACE(testing::Message() << "a step of " << seconds << " s");
    ASSERT_TRUE(game->RunFrame(seconds));
    expected += kPointsPerFrame;
    EXPECT_FLOAT_EQ(M().points, expected);
    EXPECT_EQ(ScoreText(*game), std::to_string(static_cast<int>(expected)));
  }
}

// ---------------------------------------------------------------- street

// Nothing stops the player: it walks past the picture's edges (5 units
// beside the camera) and below the street's start as far as it is steered.
TEST_F(RuleEdgesTest, NoWallAtThePicturesEdgesOrBelowTheStart) {
  StartAt(1);
  const float cameraX = game->Form().Camera->X();
  Hold(*game, VK_RIGHT);
  for (float edgeGap : {-0.25f, 0.0f, 0.25f}) {
    SCOPED_TRACE(testing::Message() << edgeGap << " from the right edge");
    Player().SetX(cameraX + 4.5f);
    ASSERT_TRUE(game->RunFrame(0.5 + edgeGap));
    EXPECT_FLOAT_EQ(Player().X(), cameraX + 5.0f + edgeGap);
  }
  Hold(*game, VK_RIGHT, false);
  Hold(*game, platform::VK_LEFT);
  ASSERT_TRUE(game->RunFrame(30.0));
  EXPECT_FLOAT_EQ(Player().X(), cameraX + 5.25f - 30.0f);
  Hold(*game, platform::VK_LEFT, false);
  Hold(*game, platform::VK_DOWN);
  ASSERT_TRUE(game->RunFrame(100.0));
  EXPECT_FLOAT_EQ(Player().Y(), kPlayerStartY - 100.0f);
  EXPECT_EQ(M().level, 1);
}

}  // namespace
