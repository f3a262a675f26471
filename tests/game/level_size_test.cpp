// The most objects a level file may ask for (kMaxLevelObjects): a level of
// that many starts as any other; one object more is refused before any of
// its objects is made, with the file and the limit named in the error box,
// and the game plays on with the player alone, as after any level that
// cannot be read. Elements that make no object do not count.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/FileSystem.h"
#include "scenario.h"

namespace {

using namespace scenario;

struct SizeCase {
  const char* name;
  int64_t objects;  // grass elements
  int others;       // elements of a tag that names no kind
  bool starts;
};

std::string LevelOf(const SizeCase& c) {
  std::string text;
  for (int64_t i = 0; i < c.objects; ++i) text += "<GRASS></GRASS>\n";
  for (int i = 0; i < c.others; ++i) text += "<TREE></TREE>\n";
  return text;
}

class LevelSizeTest : public GameAtLevelTest, public testing::WithParamInterface<SizeCase> {};

TEST_P(LevelSizeTest, StartsOrIsRefusedBeforeAnyObjectIsMade) {
  const SizeCase& c = GetParam();
  dir.WriteFile("level1", LevelOf(c));
  Build(1);
  ASSERT_TRUE(ClickAt(*game, kStartX, kStartY));
  EXPECT_EQ(M().state, kStatePlaying);
  if (c.starts) {
    EXPECT_TRUE(Shown(*game, TMessageKind::Error).empty()) << game->MessagesUtf8();
    EXPECT_EQ(CountOf<TGrass>(*game), c.objects);
  } else {
    EXPECT_EQ(Shown(*game, TMessageKind::Error),
              std::vector<std::string>{"Level file \"" + platform::ExpandFileName("level1") +
                                       "\" holds " + std::to_string(c.objects) +
                                       " objects; a level may hold at most " +
                                       std::to_string(kMaxLevelObjects) + "."});
    EXPECT_EQ(Objects(*game), std::vector<TGameObject*>{M().player}) << "objects were made";
  }
  // The game goes on either way.
  EXPECT_TRUE(game->RunFrame(0.1));
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, LevelSizeTest,
    testing::Values(SizeCase{"OneBelowTheLimit", kMaxLevelObjects - 1, 0, true},
                    SizeCase{"AtTheLimit", kMaxLevelObjects, 0, true},
                    SizeCase{"AtTheLimitBesideOtherTags", kMaxLevelObjects, 5, true},
                    SizeCase{"OneAboveTheLimit", kMaxLevelObjects + 1, 0, false},
                    SizeCase{"FarAboveTheLimit", 3 * kMaxLevelObjects, 0, false}),
    [](const testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.name); });

}  // namespace
