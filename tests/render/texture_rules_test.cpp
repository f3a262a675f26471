// Colour keys, alpha tests and filtering as they reach the screen.
#include <cmath>
#include <ostream>

#include "render_fixture.h"

namespace rendertest {
namespace {

using namespace platform;

// The window pixel at texel coordinates (fx, fy) of a sprite showing an
// n x n picture, counted from the picture's top-left corner.
uint32_t AtTexel(const TFrame& frame, const RenderForm& form, const TGLSprite& sprite, int n,
                 float fx, float fy) {
  float unit = sprite.Width() / static_cast<float>(n);
  int px, py;
  form.ToPixel(sprite.X() - sprite.Width() / 2 + fx * unit,
               sprite.Y() + sprite.Height() / 2 - fy * unit, px, py);
  return frame.Pixel(px, py);
}

// ---------------------------------------------------------------- colour keys

constexpr Rgb kFill{200, 50, 50};
constexpr Rgb kBottomLeftKey{0, 255, 0};
constexpr Rgb kBottomRightKey{255, 0, 255};
constexpr Rgb kTopLeft{10, 10, 10};

// 4 x 4 as displayed: the two keys in the bottom corners, each again inside
// the picture, next to a pixel one step off it.
testsupport::Bitmap KeyedBitmap() {
  testsupport::Bitmap b(4, 4, kFill);
  b.Set(0, 0, kTopLeft);
  b.Set(0, 3, kBottomLeftKey).Set(3, 3, kBottomRightKey);
  b.Set(1, 1, kBottomLeftKey).Set(2, 1, {0, 255, 1});
  b.Set(1, 2, kBottomRightKey).Set(2, 2, {254, 0, 255});
  return b;
}

struct KeyCase {
  const char* name;
  TGLTextureImageAlpha alpha;
  TBlendingMode blending;
  std::vector<std::pair<int, int>> vanish;  // texels that must show the background
};
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class ColourKeyTest : public RenderTest, public testing::WithParamInterface<KeyCase> {};

TEST_P(ColourKeyTest, KeyColouredPixelsVanishAndAllOthersStay) {
  const KeyCase& c = GetParam();
  testsupport::Bitmap bitmap = KeyedBitmap();
  RenderForm form;
  TGLSprite* sprite = form.AddSprite(form.world, ThroughBmp(bitmap), 0, -10, 4, 4);
  auto& texture = sprite->Material.Texture;
  texture.ImageAlpha = c.alpha;
  texture.TextureMode = tmReplace;
  texture.MagFilter = maNearest;
  sprite->Material.BlendingMode = c.blending;
  TFrame frame = Frame(form);

  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      bool vanishes =
          std::find(c.vanish.begin(), c.vanish.end(), std::make_pair(x, y)) != c.vanish.end();
      uint32_t expected = vanishes ? Hex(kBackground) : Hex(bitmap.At(x, y));
      EXPECT_EQ(AtTexel(frame, form, *sprite, 4, x + 0.5f, y + 0.5f), expected)
          << "texel (" << x << ", " << y << ") should " << (vanishes ? "vanish" : "stay");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ColourKeyTest,
    testing::Values(
        // "Top-left" names the first texel of the data: the bottom-left pixel as displayed.
        KeyCase{
            "BottomLeftKey50", tiaTopLeftPointColorTransparent, bmAlphaTest50, {{0, 3}, {1, 1}}},
        KeyCase{
            "BottomLeftKey100", tiaTopLeftPointColorTransparent, bmAlphaTest100, {{0, 3}, {1, 1}}},
        KeyCase{"BottomRightKey50",
                tiaBottomRightPointColorTransparent,
                bmAlphaTest50,
                {{3, 3}, {1, 2}}},
        KeyCase{"BottomRightKey100",
                tiaBottomRightPointColorTransparent,
                bmAlphaTest100,
                {{3, 3}, {1, 2}}},
        // Without a key the picture is opaque; without an alpha test the key is not applied on
        // screen.
        KeyCase{"NoKey", tiaDefault, bmAlphaTest50, {}},
        KeyCase{"KeyWithoutAlphaTest", tiaBottomRightPointColorTransparent, bmOpaque, {}}),
    [](const testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- alpha test thresholds

struct ThresholdCase {
  const char* name;
  TBlendingMode blending;
  float fx;    // texel coordinate across the red | key edge at 2.0
  bool drawn;  // interpolated alpha at fx: 1.3 -> 1, 1.75 -> 0.75, 2.25 -> 0.25, 3.0 -> 0
};
void PrintTo(const ThresholdCase& c, std::ostream* os) { *os << c.name; }

class AlphaThresholdTest : public RenderTest, public testing::WithParamInterface<ThresholdCase> {};

// Smooth magnification blends alpha across the edge of a keyed area; the
// alpha test then cuts it at its threshold.
TEST_P(AlphaThresholdTest, SmoothEdgeIsCutAtTheThreshold) {
  const ThresholdCase& c = GetParam();
  constexpr Rgb red{220, 40, 40}, key{40, 220, 40};
  std::vector<Rgb> rows;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) rows.push_back(x < 2 ? red : key);
  RenderForm form;
  TGLSprite* sprite = form.AddSprite(form.world, FromRows(4, 4, rows), 0, -10, 4, 4);
  sprite->Material.Texture.ImageAlpha = tiaBottomRightPointColorTransparent;
  sprite->Material.Texture.TextureMode = tmReplace;
  sprite->Material.BlendingMode = c.blending;
  TFrame frame = Frame(form);
  uint32_t pixel = AtTexel(frame, form, *sprite, 4, c.fx, 1.5f);
  if (c.drawn)
    EXPECT_NE(pixel, Hex(kBackground)) << "drawn at " << c.fx;
  else
    EXPECT_EQ(pixel, Hex(kBackground)) << "cut at " << c.fx;
}

INSTANTIATE_TEST_SUITE_P(
    Thresholds, AlphaThresholdTest,
    testing::Values(ThresholdCase{"Test50Opaque", bmAlphaTest50, 1.3f, true},
                    ThresholdCase{"Test50ThreeQuarters", bmAlphaTest50, 1.75f, true},
                    ThresholdCase{"Test50Quarter", bmAlphaTest50, 2.25f, false},
                    ThresholdCase{"Test50Keyed", bmAlphaTest50, 3.0f, false},
                    ThresholdCase{"Test100Opaque", bmAlphaTest100, 1.3f, true},
                    ThresholdCase{"Test100ThreeQuarters", bmAlphaTest100, 1.75f, false},
                    ThresholdCase{"Test100Quarter", bmAlphaTest100, 2.25f, false}),
    [](const testing::TestParamInfo<ThresholdCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- filters

struct FilterCase {
  const char* name;
  TGLMagFilter mag;
  float fx;
  int low, high;  // accepted grey range of the pixel
  TGLTextureFilteringQuality quality = tfIsotropic;
};
void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }

class MagnificationTest : public RenderTest, public testing::WithParamInterface<FilterCase> {};

// A 2 x 2 checkerboard (black, white / white, black) enlarged 137.6 times.
TEST_P(MagnificationTest, NearestShowsBlocksLinearBlends) {
  const FilterCase& c = GetParam();
  constexpr Rgb black{0, 0, 0}, white{255, 255, 255};
  RenderForm form;
  TGLSprite* sprite =
      form.AddSprite(form.world, FromRows(2, 2, {black, white, white, black}), 0, -10, 4, 4);
  sprite->Material.Texture.MagFilter = c.mag;
  sprite->Material.Texture.FilteringQuality = c.quality;
  TFrame frame = Frame(form);
  uint32_t pixel = AtTexel(frame, form, *sprite, 2, c.fx, 0.5f);
  int grey = static_cast<int>(pixel & 255);
  EXPECT_TRUE(Near(
      pixel,
      Hex({static_cast<uint8_t>(grey), static_cast<uint8_t>(grey), static_cast<uint8_t>(grey)}), 1))
      << std::hex << pixel;
  EXPECT_GE(grey, c.low) << "at " << c.fx;
  EXPECT_LE(grey, c.high) << "at " << c.fx;
}

INSTANTIATE_TEST_SUITE_P(
    Filters, MagnificationTest,
    testing::Values(
        FilterCase{"NearestBeforeEdge", maNearest, 0.8f, 0, 0},
        FilterCase{"NearestAfterEdge", maNearest, 1.2f, 255, 255},
        // The figures' settings: anisotropy must not smooth the blocks.
        FilterCase{"NearestAnisotropicBeforeEdge", maNearest, 0.8f, 0, 0, tfAnisotropic},
        FilterCase{"NearestAnisotropicAfterEdge", maNearest, 1.2f, 255, 255, tfAnisotropic},
        // 0.3 and 0.7 of the way from black to white.
        FilterCase{"LinearBeforeEdge", maLinear, 0.8f, 70, 84},
        FilterCase{"LinearAfterEdge", maLinear, 1.2f, 171, 185}),
    [](const testing::TestParamInfo<FilterCase>& info) { return std::string(info.param.name); });

// A picture is drawn once over its rectangle: smooth enlargement must not
// blend the opposite edge into its border.
TEST_F(RenderTest, SmoothEdgesDoNotBleedFromTheOppositeSide) {
  constexpr Rgb black{0, 0, 0}, white{255, 255, 255};
  RenderForm form;
  TGLSprite* sprite =
      form.AddSprite(form.world, FromRows(2, 2, {white, black, white, black}), 0, -10, 4, 4);
  TFrame frame = Frame(form);
  EXPECT_EQ(AtTexel(frame, form, *sprite, 2, 0.05f, 0.5f) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(AtTexel(frame, form, *sprite, 2, 1.95f, 0.5f) & 0xFFFFFF, 0x000000u);
}

// A 64 x 64 checkerboard of single pixels drawn 6.88 pixels wide: with
// mipmaps it averages to grey, without them it shows black or white.
TEST_F(RenderTest, MinificationUsesMipmapsUnlessTold) {
  std::vector<Rgb> rows;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) rows.push_back((x + y) % 2 ? Rgb{255, 255, 255} : Rgb{0, 0, 0});
  TPicture checker = FromRows(64, 64, rows);
  RenderForm form;
  TGLSprite* mipmapped = form.AddSprite(form.world, checker, -1, -10, 0.1f, 0.1f);
  TGLSprite* plain = form.AddSprite(form.world, checker, 1, -10, 0.1f, 0.1f);
  plain->Material.Texture.MinFilter = miNearest;
  TFrame frame = Frame(form);
  int px, py;
  form.ToPixel(mipmapped->X(), mipmapped->Y(), px, py);
  int grey = static_cast<int>(frame.Pixel(px, py) & 255);
  EXPECT_GT(grey, 90);
  EXPECT_LT(grey, 165);
  form.ToPixel(plain->X(), plain->Y(), px, py);
  uint32_t sharp = frame.Pixel(px, py);
  EXPECT_TRUE(sharp == 0x000000 || sharp == 0xFFFFFF) << std::hex << sharp;
}

// Mipmaps are built for a picture only once it is shown smaller than it
// is; shown full size or larger it needs none. Built late, they must give
// the same reduction as if they had been there from the start.
TEST_F(RenderTest, MipmapsAreBuiltWhenAPictureIsFirstReduced) {
  std::vector<Rgb> rows;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) rows.push_back((x + y) % 2 ? Rgb{255, 255, 255} : Rgb{0, 0, 0});
  RenderForm form;
  // 64 pixels shown over 2 units, that is 137.6 pixels: enlarged.
  TGLSprite* sprite = form.AddSprite(form.world, FromRows(64, 64, rows), 0, -10, 2, 2);
  Frame(form);
  const size_t before = Backend().LastFrameStats().mipmapsBuilt;
  Frame(form);
  EXPECT_EQ(Backend().LastFrameStats().mipmapsBuilt, before)
      << "an enlarged picture needs no mipmaps";

  sprite->SetWidth(0.1f);
  sprite->SetHeight(0.1f);
  TFrame frame = Frame(form);
  EXPECT_EQ(Backend().LastFrameStats().mipmapsBuilt, before + 1);
  int px, py;
  form.ToPixel(sprite->X(), sprite->Y(), px, py);
  const int grey = static_cast<int>(frame.Pixel(px, py) & 255);
  EXPECT_GT(grey, 90);
  EXPECT_LT(grey, 165);

  sprite->SetWidth(2);  // and enlarged again: the mipmaps are kept, not built anew
  sprite->SetHeight(2);
  Frame(form);
  sprite->SetWidth(0.1f);
  sprite->SetHeight(0.1f);
  Frame(form);
  EXPECT_EQ(Backend().LastFrameStats().mipmapsBuilt, before + 1);
}

// A large keyed picture is drawn as the bands of it that can show. Over a
// patterned ground, at sizes from enlarged to a quarter and through every
// filter, that must draw exactly what the whole quad draws.
TEST_F(RenderTest, KeyedMarginsLeftOutDrawWhatTheWholePictureDraws) {
  // 96 x 120, like a lantern: a wide head, a thin post, a few loose dots,
  // on a keyed background (bottom-right).
  const Rgb key{6, 6, 10};
  std::vector<Rgb> rows;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 96; ++x) {
      bool head = y >= 8 && y < 36 && x >= 30 && x < 66;
      bool post = y >= 36 && x >= 45 && x < 51 && y < 119;
      bool dot = (x == 5 && y == 60) || (x == 90 && y == 10) || (x == 20 && y == 118);
      rows.push_back(head || post || dot
                         ? Rgb{static_cast<uint8_t>(100 + x), static_cast<uint8_t>(50 + y), 200}
                         : key);
    }
  TPicture lantern = FromRows(96, 120, rows);
  std::vector<Rgb> ground;
  for (int i = 0; i < 16; ++i) ground.push_back(i % 3 ? Rgb{40, 120, 40} : Rgb{90, 90, 100});
  struct Look {
    TGLMinFilter min;
    TGLMagFilter mag;
    TBlendingMode blending;
  };
  const Look looks[] = {{miLinearMipmapLinear, maLinear, bmAlphaTest50},
                        {miLinearMipmapNearest, maNearest, bmAlphaTest100},
                        {miNearestMipmapLinear, maLinear, bmAlphaTest50},
                        {miLinear, maLinear, bmAlphaTest50}};
  // Units across: 137.6 pixels enlarge the picture, 1.4 about keeps its size,
  // the others reduce it to about a half, a third and a quarter.
  const float sizes[] = {2, 1.4f, 0.7f, 0.45f, 0.33f};
  for (const Look& look : looks) {
    RenderForm form;
    for (int y = -13; y <= -7; ++y)
      for (int x = -5; x <= 4; ++x)
        form.AddSprite(form.world, FromRows(4, 4, ground), x + 0.5f, y + 0.5f);
    float x = -4.5f;
    for (float size : sizes) {
      for (float shift : {0.0f, 0.37f}) {
        TGLSprite* s =
            form.AddSprite(form.world, lantern, x + shift, -10 + shift * 3, size, size * 1.25f);
        TGLTexture& t = s->Material.Texture;
        t.ImageAlpha = tiaBottomRightPointColorTransparent;
        t.TextureMode = tmReplace;
        t.MinFilter = look.min;
        t.MagFilter = look.mag;
        s->Material.BlendingMode = look.blending;
      }
      x += size + 0.6f;
    }
    Backend().SetTrimming(false);
    TFrame whole = Frame(form);
    const int wholeQuads = Backend().LastFrameStats().quads;
    Backend().SetTrimming(true);
    TFrame trimmed = Frame(form);
    EXPECT_GT(Backend().LastFrameStats().quads, wholeQuads)
        << "the large pictures were cut into bands";
    int differing = 0;
    for (int py = 0; py < kHeight; ++py)
      for (int px = 0; px < kWidth; ++px) differing += whole.Pixel(px, py) != trimmed.Pixel(px, py);
    EXPECT_EQ(differing, 0) << "min filter " << int(look.min) << ", mag filter " << int(look.mag);
  }
}

}  // namespace
}  // namespace rendertest
