// The levels and pictures that ship in assets/, read by the real loader: what
// each level holds, and a whole game played through all four by holding Up.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "scenario.h"

namespace {

using namespace scenario;
using testsupport::TempWorkDir;

namespace fs = std::filesystem;

// A working directory like the player's: the shipped pictures linked, the
// level files and "Save" copied.
void LinkShippedAssets(const TempWorkDir& dir, int savedLevel) {
  const fs::path assets = ASSETS_DIR;
  fs::create_directory_symlink(assets / "Image", fs::path(dir.Path()) / "Image");
  for (int n = 1; n <= 4; ++n) {
    const std::string name = "level" + std::to_string(n);
    fs::copy_file(assets / name, fs::path(dir.Path()) / name);
  }
  dir.WriteFile("Save", std::to_string(savedLevel) + "\r\n");
}

struct LevelContent {
  std::map<std::string, int> counts;
  std::set<int> asphaltTypes;
  std::vector<std::string> problems;
};

std::string KindName(const TGameObject& obj) {
  if (typeid(obj) == typeid(TGrass)) return "GRASS";
  if (typeid(obj) == typeid(TAsfalt)) return "ASFALT";
  if (typeid(obj) == typeid(TLighter)) return "LIGHT";
  if (typeid(obj) == typeid(TCitizen)) return "CITIZEN";
  return "other";
}

// Starts a game at `level` and looks at everything the level put into the
// world (the list after the player).
LevelContent LoadShippedLevel(int level) {
  TempWorkDir dir;
  LinkShippedAssets(dir, level);
  HeadlessGame game;
  LevelContent content;
  if (!game.Manager()) {
    content.problems.push_back("no manager: " + game.MessagesUtf8());
    return content;
  }
  PassSplash(game);
  game.backend.QueueMouse(TMouseAction::Down, kStartX, kStartY);
  game.backend.QueueMouse(TMouseAction::Up, kStartX, kStartY);
  game.RunFrame(0);
  for (const auto& m : game.backend.messages)
    if (m.kind == TMessageKind::Error) content.problems.push_back("error box: " + m.utf8);

  std::set<std::pair<int, int>> tiledCells;  // cells (in half units) with a tile at their centre
  std::vector<TGameObject*> objects = Objects(game);
  for (size_t i = 1; i < objects.size(); ++i) {
    const TGameObject& obj = *objects[i];
    const std::string kind = KindName(obj);
    ++content.counts[kind];
    char where[96];
    std::snprintf(where, sizeof where, "%s at (%.2f, %.2f)", kind.c_str(), obj.X(), obj.Y());
    if (obj.Z() != 0) content.problems.push_back(std::string(where) + " off Z 0");
    if (!obj.Material.Texture.Picture())
      content.problems.push_back(std::string(where) + " has no picture");
    if (kind == "GRASS" || kind == "ASFALT") {
      if (std::fabs(obj.X()) > 6 || obj.Y() < -14 || obj.Y() > 10)
        content.problems.push_back(std::string(where) + " lies outside the street");
      if (std::fabs(obj.X() * 2 - std::round(obj.X() * 2)) < 0.01f &&
          std::fabs(obj.Y() * 2 - std::round(obj.Y() * 2)) < 0.01f)
        tiledCells.insert(
            {static_cast<int>(std::round(obj.X() * 2)), static_cast<int>(std::round(obj.Y() * 2))});
    }
    if (kind == "ASFALT") {
      content.asphaltTypes.insert(obj.TypeNumber);
      if (!fs::exists(fs::path(ASSETS_DIR) / "Image" /
                      ("asflt" + std::to_string(obj.TypeNumber) + ".bmp")))
        content.problems.push_back(std::string(where) + " asks for a missing picture");
    }
    if (kind == "LIGHT" && (std::fabs(obj.X()) < 2 || std::fabs(obj.X()) > 3.5f))
      content.problems.push_back(std::string(where) + " is not at the street's edge");
    if (kind == "CITIZEN" && (std::fabs(obj.X()) > 4.75f || obj.Y() < -10 || obj.Y() > 40))
      content.problems.push_back(std::string(where) + " walks outside the street");
  }
  // Every unit cell the camera can show, from the start (camera Y -10) to
  // the end of the street (camera stopped just above 4), has a tile.
  for (int x = -5; x < 5; ++x)
    for (int y = -14; y < 8; ++y)
      if (!tiledCells.count({2 * x + 1, 2 * y + 1})) {
        char hole[64];
        std::snprintf(hole, sizeof hole, "no tile at (%.1f, %.1f)", x + 0.5, y + 0.5);
        content.problems.push_back(hole);
      }
  return content;
}

TEST(ShippedLevelsTest, EachLevelIsAWholeStreetWithPassersBy) {
  int previousCitizens = 0;
  for (int level = 1; level <= 4; ++level) {
    SCOPED_TRACE(testing::Message() << "level" << level);
    LevelContent content = LoadShippedLevel(level);
    std::string problems;
    for (size_t i = 0; i < content.problems.size() && i < 20; ++i)
      problems += content.problems[i] + "\n";
    EXPECT_TRUE(content.problems.empty()) << content.problems.size() << " problems:\n" << problems;
    std::printf("level%d: %d grass, %d asphalt (%zu kinds), %d lanterns, %d passers-by\n", level,
                content.counts["GRASS"], content.counts["ASFALT"], content.asphaltTypes.size(),
                content.counts["LIGHT"], content.counts["CITIZEN"]);
    EXPECT_EQ(content.counts.count("other"), 0u);
    EXPECT_GT(content.counts["GRASS"], 0);
    EXPECT_GE(content.asphaltTypes.size(), 4u) << "plain, cracked, kerb and marking tiles";
    EXPECT_GE(content.counts["LIGHT"], 2);
    EXPECT_GT(content.counts["CITIZEN"], previousCitizens)
        << "passers-by should get denser level by level";
    previousCitizens = content.counts["CITIZEN"];
  }
}

// The whole game on the shipped files: from the menu, hold Up through the
// four levels at 60 frames a second to the final message; "Save" then holds 4.
TEST(ShippedLevelsTest, HoldingUpPlaysFromLevelOneToTheEnd) {
  TempWorkDir dir;
  LinkShippedAssets(dir, 1);
  int frames = 0;
  {
    HeadlessGame game;
    ASSERT_NE(game.Manager(), nullptr) << game.MessagesUtf8();
    PassSplash(game);
    ASSERT_TRUE(ClickAt(game, kStartX, kStartY, 1.0 / 60));
    Hold(game, platform::VK_UP);
    ++frames;
    // 17 units a level at 1 unit per second: about 4 x 17 x 60 frames.
    const int bound = 4 * 18 * 60;
    while (game.RunFrame(1.0 / 60) && frames < bound) ++frames;
    ++frames;
    ASSERT_LT(frames, bound) << "the game did not end";

    std::vector<std::string> shown = Shown(game, TMessageKind::Information);
    EXPECT_TRUE(Shown(game, TMessageKind::Error).empty()) << game.MessagesUtf8();
    ASSERT_EQ(shown.size(), 4u) << game.MessagesUtf8();
    EXPECT_EQ(shown[0], "Уровень 2");
    EXPECT_EQ(shown[1], "Уровень 3");
    EXPECT_EQ(shown[2], "Уровень 4");
    const int points = static_cast<int>(game.Manager()->points);
    std::printf("straight up through four levels: %d frames, %d points\n", frames, points);
    EXPECT_EQ(shown[3],
              "Вы дошли домой.\rИ при этом зарабоали" + std::to_string(points) + " очков");
    EXPECT_LT(points, frames) << "walking straight up should bump into passers-by";
  }
  EXPECT_EQ(dir.ReadFile("Save"), "4\r\n");
}

}  // namespace
