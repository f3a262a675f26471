// The window scale chosen through ALKASH_STREET_SCALE: which values count,
// where the window goes, and how window pixels map back to game pixels.
// Pure arithmetic: no window is opened.
#include <gtest/gtest.h>

#include <string>

#include "platform/sdl/WindowScale.h"

namespace {

using platform::ParseScaleChoice;
using platform::PlaceWindow;
using platform::TScaleChoice;
using platform::TScreenRect;
using platform::TWindowPlacement;
using platform::WindowToGame;

// Game picture size in pixels. At scale 2 it is 1376 x 892.
constexpr int kGameWidth = 688, kGameHeight = 446;

struct GoodValue {
  const char* name;
  const char* value;
  TScaleChoice choice;
};

// An unset (nullptr) or empty value means the plain windowed scale 1.
TEST(WindowScaleTest, AcceptedValues) {
  const GoodValue cases[] = {
      {"unset", nullptr, {false, 1}}, {"empty", "", {false, 1}},
      {"one", "1", {false, 1}},       {"two", "2", {false, 2}},
      {"eight", "8", {false, 8}},     {"fullscreen", "fullscreen", {true, 1}},
  };
  for (const GoodValue& c : cases) {
    // The problem text is pre-filled so the test proves that a successful parse clears it.
    std::string problem = "left over";
    auto choice = ParseScaleChoice(c.value, problem);
    ASSERT_TRUE(choice.has_value()) << c.name;
    EXPECT_EQ(*choice, c.choice) << c.name;
    EXPECT_EQ(problem, "") << c.name;
  }
}

TEST(WindowScaleTest, RejectedValuesAreNamedInTheProblem) {
  // Rejected values include out-of-range digits, signs, a leading zero, spaces, decimals and wrong
  // case.
  const char* cases[] = {"0",  "9",  "10",  "-2",         "+2",          "02",   "2x",
                         " 2", "2 ", "1.5", "Fullscreen", "fullscreen ", "full", "x"};
  for (const char* value : cases) {
    std::string problem;
    EXPECT_FALSE(ParseScaleChoice(value, problem).has_value()) << "'" << value << "'";
    // The rejected value must appear in double quotes inside the problem text.
    EXPECT_NE(problem.find(std::string("\"") + value + "\""), std::string::npos) << problem;
  }
}

// A 500-character value with a newline must still give a single line under 120 characters.
TEST(WindowScaleTest, ProblemTextStaysOneShortLine) {
  std::string value(500, 'z');
  value[3] = '\n';
  std::string problem;
  EXPECT_FALSE(ParseScaleChoice(value.c_str(), problem).has_value());
  EXPECT_EQ(problem.find('\n'), std::string::npos);
  EXPECT_LT(problem.size(), 120u);
}

TEST(WindowScaleTest, ScaleOneIsTheFormsOwnWindow) {
  // At scale 1 the given position 192, 114 and the game size are kept as they are.
  TWindowPlacement p =
      PlaceWindow({false, 1}, 192, 114, kGameWidth, kGameHeight, {0, 0, 1920, 1080});
  EXPECT_EQ(p.window.x, 192);
  EXPECT_EQ(p.window.y, 114);
  EXPECT_EQ(p.window.width, kGameWidth);
  EXPECT_EQ(p.window.height, kGameHeight);
  EXPECT_EQ(p.scale, 1);
  EXPECT_FALSE(p.Scaled());  // no extra drawing pass
}

struct PlacementCase {
  const char* name;
  TScaleChoice choice;
  TScreenRect screen;
  TScreenRect window;
  int scale, offsetX, offsetY;
};

// The expected numbers follow from the picture size. Centring 1376 x 892 on 1920 x 1080 gives
// (1920-1376)/2 = 272 and (1080-892)/2 = 94. Odd leftovers round down: (2401-2064)/2 = 168. The
// screen origin is added (2192), and a window larger than the screen is pinned to 0, 0. In
// fullscreen the scale is the smaller of width/688 and height/446: 4K gives min(5, 4) = 4. A 640 x
// 480 screen gives scale 1 with offsetX 0 rather than a negative offset.
TEST(WindowScaleTest, ScaledAndFullscreenPlacement) {
  const PlacementCase cases[] = {
      {"scale2_centred", {false, 2}, {0, 0, 1920, 1080}, {272, 94, 1376, 892}, 2, 0, 0},
      {"scale3_centred_odd", {false, 3}, {0, 0, 2401, 1601}, {168, 131, 2064, 1338}, 3, 0, 0},
      {"scale2_second_screen_origin",
       {false, 2},
       {1920, 0, 1920, 1080},
       {2192, 94, 1376, 892},
       2,
       0,
       0},
      {"scale3_larger_than_screen", {false, 3}, {0, 0, 1920, 1080}, {0, 0, 2064, 1338}, 3, 0, 0},
      {"fullscreen_1080p", {true, 1}, {0, 0, 1920, 1080}, {0, 0, 1920, 1080}, 2, 272, 94},
      {"fullscreen_4k", {true, 1}, {0, 0, 3840, 2160}, {0, 0, 3840, 2160}, 4, 544, 188},
      {"fullscreen_height_bound", {true, 1}, {0, 0, 2400, 1600}, {0, 0, 2400, 1600}, 3, 168, 131},
      {"fullscreen_exact_fit", {true, 1}, {0, 0, 1376, 892}, {0, 0, 1376, 892}, 2, 0, 0},
      {"fullscreen_small_screen", {true, 1}, {0, 0, 640, 480}, {0, 0, 640, 480}, 1, 0, 17},
  };
  for (const PlacementCase& c : cases) {
    TWindowPlacement p = PlaceWindow(c.choice, 192, 114, kGameWidth, kGameHeight, c.screen);
    EXPECT_EQ(p.window.x, c.window.x) << c.name;
    EXPECT_EQ(p.window.y, c.window.y) << c.name;
    EXPECT_EQ(p.window.width, c.window.width) << c.name;
    EXPECT_EQ(p.window.height, c.window.height) << c.name;
    EXPECT_EQ(p.scale, c.scale) << c.name;
    EXPECT_EQ(p.offsetX, c.offsetX) << c.name;
    EXPECT_EQ(p.offsetY, c.offsetY) << c.name;
    EXPECT_EQ(p.fullscreen, c.choice.fullscreen) << c.name;
    // Scaled() is true for all these cases, including fullscreen at scale 1.
    EXPECT_TRUE(p.Scaled()) << c.name;
  }
}

struct MappingCase {
  const char* name;
  int windowX, windowY, gameX, gameY;
};

// Game pixel = floor((window - offset) / scale). For 271, (271-272)/2 = -0.5 floors to -1;
// truncation would give 0. For the far border, (0-272)/2 = -136.
TEST(WindowScaleTest, WindowPixelsMapBackToGamePixels) {
  // Fullscreen on 1920 x 1080: scale 2, the picture at (272, 94).
  TWindowPlacement p =
      PlaceWindow({true, 1}, 192, 114, kGameWidth, kGameHeight, {0, 0, 1920, 1080});
  const MappingCase cases[] = {
      {"picture_top_left", 272, 94, 0, 0},
      {"second_pixel_of_block", 273, 95, 0, 0},
      {"next_block", 274, 96, 1, 1},
      {"picture_bottom_right", 272 + 1375, 94 + 891, 687, 445},
      {"border_left_of_picture", 271, 94, -1, 0},  // not game pixel 0
      {"border_above_picture", 272, 93, 0, -1},
      {"border_far_left", 0, 0, -136, -47},
      {"border_right_of_picture", 272 + 1376, 94 + 892, 688, 446},
      {"start_button_centre", 272 + 2 * 344, 94 + 2 * 198, 344, 198},
  };
  for (const MappingCase& c : cases) {
    // The outputs are seeded with junk so the test proves both are written.
    int x = 12345, y = 12345;
    WindowToGame(p, c.windowX, c.windowY, x, y);
    EXPECT_EQ(x, c.gameX) << c.name;
    EXPECT_EQ(y, c.gameY) << c.name;
  }
}

TEST(WindowScaleTest, ScaleOneMapsOneToOne) {
  TWindowPlacement p = PlaceWindow({}, 192, 114, kGameWidth, kGameHeight, {0, 0, 1280, 1024});
  // The mapping is one-to-one even outside the picture, at -5 and 700.
  for (int v : {-5, 0, 1, 343, 687, 700}) {
    int x = 0, y = 0;
    WindowToGame(p, v, v, x, y);
    EXPECT_EQ(x, v);
    EXPECT_EQ(y, v);
  }
}

TEST(WindowScaleTest, EverySubpixelOfABlockMapsToItsGamePixel) {
  TWindowPlacement p =
      PlaceWindow({false, 3}, 192, 114, kGameWidth, kGameHeight, {0, 0, 2400, 1600});
  // At scale 3 on 2400 x 1600 the window is the picture, so the offsets are zero. Window row
  // 3*445+2 = 1337 is the last of game row 445.
  for (int wx = 0; wx < 30; ++wx) {
    int x = 0, y = 0;
    WindowToGame(p, wx, 3 * 445 + 2, x, y);
    EXPECT_EQ(x, wx / 3) << wx;
    EXPECT_EQ(y, 445);
  }
}

}  // namespace
