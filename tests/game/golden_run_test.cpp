// One whole game played by a script, hashed: the start button, a street of
// the test's own with passers-by in the way, the arrow keys held and let go
// over frames of uneven length, the level change and its box, the second
// level, Escape to the menu and the exit button; then "Save" as it was left.
// Every frame adds the level, the points, the player's and the camera's
// position and the number of world objects to the hash.
//
// The hash is printed before it is compared, so that a change of the game's
// arithmetic shows at once, and an intended one is one edit of kGoldenHash.
// It must come out the same in every build (the optimised one and the
// sanitized clang one): floats are hashed by their bits, and nothing in the
// run reads a real clock.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "scenario.h"

namespace {

using namespace scenario;
using platform::VK_ESCAPE;
using platform::VK_LEFT;
using platform::VK_RIGHT;
using platform::VK_UP;

constexpr uint64_t kGoldenHash = 0xf9c38ef3626eb182ull;

// FNV-1a over the bytes of what the run shows.
class RunHash {
 public:
  void Add(const void* bytes, size_t size) {
    const auto* p = static_cast<const unsigned char*>(bytes);
    for (size_t i = 0; i < size; ++i) value_ = (value_ ^ p[i]) * 1099511628211ull;
  }
  void Add(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    Add(&bits, sizeof bits);
  }
  void Add(int32_t n) { Add(&n, sizeof n); }
  void Add(const std::string& text) {
    Add(static_cast<int32_t>(text.size()));
    Add(text.data(), text.size());
  }
  uint64_t Value() const { return value_; }

 private:
  uint64_t value_ = 14695981039346656037ull;
};

// Frame lengths the script cycles through: a steady 60 Hz, stalls and
// very short frames, so that no speed is hashed at one step size only.
constexpr double kFrameSeconds[] = {1.0 / 60, 0.017, 1.0 / 30, 0.008, 1.0 / 60, 0.05, 0.001, 0.021};

// A street of its own: verges of grass, asphalt of three kinds, lanterns,
// and passers-by strewn where the player walks, some in reach at the start.
std::string Street(int level) {
  std::string text;
  for (int row = 0; row < 20; ++row) {
    const float y = -13.5f + static_cast<float>(row);
    text += Element("GRASS", -3.5f, y) + Element("GRASS", 3.5f, y);
    for (int column = -2; column <= 2; ++column)
      text += Element("ASFALT", static_cast<float>(column) + 0.5f, y, 1 + (row + column + 3) % 3);
    if (row % 4 == level) text += Element("LIGHT", -2.75f, y + 0.25f);
  }
  for (int i = 0; i < 14; ++i) {
    const float x = -1.5f + 0.37f * static_cast<float>((i * 5 + level) % 9);
    const float y = -10.5f + 1.9f * static_cast<float>(i);
    text += Element("CITIZEN", x, y);
  }
  return text;
}

class GoldenRunTest : public GameAtLevelTest {
 protected:
  // One frame of `seconds`; records what it shows. False once the program
  // has ended.
  bool Frame() {
    const double seconds = kFrameSeconds[frames_ % std::size(kFrameSeconds)];
    ++frames_;
    const bool running = game->RunFrame(seconds);
    if (!running) return false;
    const TGameManager& m = Manager(*game);
    hash.Add(m.level);
    hash.Add(m.points);
    hash.Add(static_cast<int32_t>(m.state));
    if (m.player) {
      hash.Add(m.player->X());
      hash.Add(m.player->Y());
    }
    hash.Add(game->Form().Camera->Y());
    hash.Add(static_cast<int32_t>(Objects(*game).size()));
    return true;
  }

  // Holds exactly `keys` for `seconds` of game time (at least one frame).
  void HoldFor(std::initializer_list<int> keys, double seconds) {
    for (int key : {VK_UP, VK_LEFT, VK_RIGHT, VK_ESCAPE}) Hold(*game, key, false);
    for (int key : keys) Hold(*game, key);
    double elapsed = 0;
    do {
      elapsed += kFrameSeconds[frames_ % std::size(kFrameSeconds)];
      ASSERT_TRUE(Frame());
    } while (elapsed < seconds);
  }

  RunHash hash;
  int frames_ = 0;
};

TEST_F(GoldenRunTest, ScriptedGameHashesAsRecorded) {
  dir.WriteFile("level1", Street(1));
  dir.WriteFile("level2", Street(2));
  Build(1);
  ASSERT_TRUE(ClickAt(*game, kStartX, kStartY, kFrameSeconds[0]));

  // Level 1: up through the crowd, sideways, standing while passers-by walk
  // into reach, then up to the end.
  HoldFor({VK_UP}, 3.0);
  HoldFor({VK_UP, VK_RIGHT}, 1.5);
  HoldFor({VK_RIGHT}, 0.5);
  HoldFor({VK_UP, VK_LEFT}, 2.0);
  HoldFor({}, 1.25);
  HoldFor({VK_LEFT}, 0.75);
  const int32_t firstLevel = Manager(*game).level;
  Hold(*game, VK_UP);
  for (int i = 0; i < 5000 && Manager(*game).level == firstLevel; ++i) ASSERT_TRUE(Frame());
  ASSERT_EQ(Manager(*game).level, 2) << "the script never reached the end of level 1";

  // Level 2: a little way up and aside, then Escape to the menu and exit.
  HoldFor({VK_UP}, 4.0);
  HoldFor({VK_LEFT, VK_UP}, 1.0);
  HoldFor({VK_ESCAPE}, 0);
  HoldFor({}, 0.1);
  ASSERT_EQ(Manager(*game).state, kStateMenu);
  const float points = Manager(*game).points;
  for (const auto& message : game->backend.messages) hash.Add(message.utf8);
  EXPECT_FALSE(ClickAt(*game, kExitX, kExitY, kFrameSeconds[0]))
      << "the exit button did not end the program";
  game.reset();
  const std::string save = dir.ReadFile("Save");
  hash.Add(save);

  std::printf("golden run: %d frames, %.0f points, Save \"%s\", hash 0x%016llx\n", frames_,
              static_cast<double>(points), save.substr(0, save.find('\r')).c_str(),
              static_cast<unsigned long long>(hash.Value()));
  std::fflush(stdout);
  EXPECT_EQ(save, "2\r\n");
  EXPECT_EQ(hash.Value(), kGoldenHash)
      << "the game's arithmetic changed; if that was meant, the new hash is above";
}

}  // namespace
