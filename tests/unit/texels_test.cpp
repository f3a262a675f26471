// Texels made from pictures: the colour key, the image alpha and gamma, and
// the mipmap levels, as the renderer hands them to GL (no display needed).
#include "platform/Texels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace platform;

struct TexelCase {
  const char* name;
  TGLTextureImageAlpha alpha;
  float gamma;
  // The 3 x 2 picture below as texels, RGBA each.
  std::vector<uint8_t> expected;
};
void PrintTo(const TexelCase& c, std::ostream* os) { *os << c.name; }

// As displayed: top row A, K, K'; bottom row K, A, R. K is the bottom-left
// pixel, K' is K one step off in blue, R the bottom-right pixel.
TImageData TexelPicture() {
  TImageData p;
  p.Width = 3;
  p.Height = 2;
  p.Pixels = {100, 50, 10, 7, 1, 2, 3, 7, 1, 2, 4, 7, 1, 2, 3, 7, 100, 50, 10, 7, 255, 128, 0, 7};
  return p;
}

class TexelTest : public testing::TestWithParam<TexelCase> {};

TEST_P(TexelTest, AlphaAndGammaAreAppliedToTheTexels) {
  const TexelCase& c = GetParam();
  EXPECT_EQ(PrepareTexels(TexelPicture(), c.alpha, c.gamma), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TexelTest,
    testing::Values(
        TexelCase{"OwnAlpha", tiaDefault, 1, {100, 50, 10, 7, 1,   2,  3,  7, 1,   2,   4, 7,
                                              1,   2,  3,  7, 100, 50, 10, 7, 255, 128, 0, 7}},
        TexelCase{"Opaque", tiaOpaque, 1, {100, 50, 10, 255, 1,   2,  3,  255, 1,   2,   4, 255,
                                           1,   2,  3,  255, 100, 50, 10, 255, 255, 128, 0, 255}},
        // Key K: K vanishes wherever it is; K' stays.
        TexelCase{"BottomLeftKey",
                  tiaTopLeftPointColorTransparent,
                  1,
                  {100, 50, 10, 255, 1,   2,  3,  0,   1,   2,   4, 255,
                   1,   2,  3,  0,   100, 50, 10, 255, 255, 128, 0, 255}},
        // Key R: only the bottom-right pixel itself.
        TexelCase{"BottomRightKey",
                  tiaBottomRightPointColorTransparent,
                  1,
                  {100, 50, 10, 255, 1,   2,  3,  255, 1,   2,   4, 255,
                   1,   2,  3,  255, 100, 50, 10, 255, 255, 128, 0, 0}},
        // 255 (c/255)^5, rounded: 100 -> 2, 50, 10, 1..4 -> 0, 255 -> 255, 128 -> 8.
        // K and K' both become black, yet the key was taken before gamma: K' stays.
        TexelCase{
            "GammaAfterKey", tiaTopLeftPointColorTransparent, 0.2f, {2, 0, 0, 255, 0,   0, 0, 0,
                                                                     0, 0, 0, 255, 0,   0, 0, 0,
                                                                     2, 0, 0, 255, 255, 8, 0, 255}},
        // 255 (c/255)^0.5: 100 -> 160, 50 -> 113, 10 -> 50, 1 -> 16, 2 -> 23, 3 -> 28, 4 -> 32, 128
        // -> 181.
        TexelCase{
            "GammaTwo", tiaDefault, 2.0f, {160, 113, 50, 7, 16,  23,  28, 7, 16,  23,  32, 7,
                                           16,  23,  28, 7, 160, 113, 50, 7, 255, 181, 0,  7}}),
    [](const testing::TestParamInfo<TexelCase>& info) { return std::string(info.param.name); });

// Each mipmap level halves the one above it: the rounded mean of the 2 x 2
// texels a texel covers, each channel on its own; an odd last row or column
// is left out, a size of 1 stays 1 (its row or column counted twice).
struct HalveCase {
  const char* name;
  int width, height;
  std::vector<uint8_t> texels, expected;
};
void PrintTo(const HalveCase& c, std::ostream* os) { *os << c.name; }

class HalveTest : public testing::TestWithParam<HalveCase> {};

TEST_P(HalveTest, EachLevelIsTheMeanOfTheOneAbove) {
  const HalveCase& c = GetParam();
  EXPECT_EQ(HalveTexels(c.texels, c.width, c.height), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, HalveTest,
    testing::Values(
        // (0 + 255 + 255 + 0 + 2) / 4 = 128 in every channel; (1+2+3+4+2)/4 = 3.
        HalveCase{"TwoByTwo",
                  2,
                  2,
                  {0, 0, 0, 1, 255, 255, 255, 2, 255, 255, 255, 3, 0, 0, 0, 4},
                  {128, 128, 128, 3}},
        HalveCase{"ChannelsApart",
                  2,
                  2,
                  {10, 0, 0, 0, 0, 20, 0, 0, 0, 0, 30, 0, 0, 0, 0, 40},
                  {3, 5, 8, 10}},
        // The third column is left out: (1 + 2) * 2 / 4 rounded.
        HalveCase{
            "OddWidthOneRow", 3, 1, {1, 1, 1, 1, 2, 2, 2, 2, 200, 200, 200, 200}, {2, 2, 2, 2}},
        HalveCase{"OneColumn",
                  1,
                  4,
                  {0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 9, 9, 9, 9},
                  {2, 2, 2, 2, 9, 9, 9, 9}}),
    [](const testing::TestParamInfo<HalveCase>& info) { return std::string(info.param.name); });

}  // namespace
