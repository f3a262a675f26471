// HUD sprites and texts: placement in window pixels, the font, additive
// drawing with picture gamma.
#include <algorithm>
#include <cctype>
#include <climits>
#include <ostream>

#include "platform/Classes.h"
#include "render_fixture.h"

namespace rendertest {
namespace {

using namespace platform;

constexpr Rgb kRed{230, 20, 20};

TEST_F(RenderTest, HudSpriteIsCentredOnItsPosition) {
  RenderForm form;
  form.AddHudSprite(form.hud, Solid(1, 1, kRed), 100, 50, 40, 20);
  TFrame frame = Frame(form);
  // It covers x 80..119 and y 40..59.
  struct Probe {
    int x, y;
    bool inside;
  } probes[] = {{80, 40, true},   {119, 59, true},  {100, 50, true}, {79, 50, false},
                {120, 50, false}, {100, 39, false}, {100, 60, false}};
  for (const Probe& p : probes)
    EXPECT_EQ(frame.Pixel(p.x, p.y), p.inside ? Hex(kRed) : Hex(kBackground)) << p.x << ", " << p.y;
}

// A HUD object is placed by its own position: moving its parent does not
// move it (the menu buttons place their captions in window pixels).
TEST_F(RenderTest, HudSpriteIgnoresItsParentsPosition) {
  RenderForm form;
  form.hud->SetPosition(200, 100, 0);
  form.AddHudSprite(form.hud, Solid(1, 1, kRed), 100, 50, 40, 20);
  TFrame frame = Frame(form);
  EXPECT_EQ(frame.Pixel(100, 50), Hex(kRed));
  EXPECT_EQ(frame.Pixel(300, 150), Hex(kBackground));
}

// Without the depth test every overlap keeps its order, even when an
// earlier sprite with the same picture could take a later one along.
TEST_F(RenderTest, LaterHudSpriteCoversEarlier) {
  constexpr Rgb green{20, 230, 20};
  RenderForm form;
  form.AddHudSprite(form.hud, Solid(1, 1, kRed), 100, 100, 40, 40);
  form.AddHudSprite(form.hud, Solid(1, 1, green), 130, 100, 40, 40);
  form.AddHudSprite(form.hud, Solid(1, 1, kRed), 160, 100, 40, 40);
  TFrame frame = Frame(form);
  EXPECT_EQ(frame.Pixel(115, 100), Hex(green));
  EXPECT_EQ(frame.Pixel(145, 100), Hex(kRed));
}

// ---------------------------------------------------------------- text

// The game's font: "Trebuchet MS", 16 pixels, bold italic, Russian.
TGLBitmapFont GameFont() {
  TGLBitmapFont font;
  font.FontName = "Trebuchet MS";
  font.CharHeight = 16;
  font.Bold = true;
  font.Italic = true;
  font.RussianCharset = true;
  font.RangeStart = 32;
  font.RangeStop = 255;
  return font;
}

TGLHUDText* AddText(RenderForm& form, TGLBitmapFont& font, const std::string& utf8, float x,
                    float y) {
  auto* text = new TGLHUDText(form.hud);
  text->BitmapFont = &font;
  text->Text = Utf8ToAnsi(utf8);
  text->SetPosition(x, y, 0);
  return text;
}

// Pixels that differ clearly from the background.
struct LitBox {
  int count = 0, minX = INT_MAX, minY = INT_MAX, maxX = -1, maxY = -1;
};

LitBox Lit(const TFrame& frame, int x0, int y0, int x1, int y1) {
  LitBox box;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (!Near(frame.Pixel(x, y), Hex(kBackground), 40)) {
        ++box.count;
        box.minX = std::min(box.minX, x);
        box.minY = std::min(box.minY, y);
        box.maxX = std::max(box.maxX, x);
        box.maxY = std::max(box.maxY, y);
      }
  return box;
}

TEST_F(RenderTest, FontIsBoldItalicWithCyrillic) {
  TGLBitmapFont font = GameFont();
  std::string file = Backend().FontFile(font);
  std::string lower(file);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  bool trebuchet = lower.find("trebuc") != std::string::npos;
  bool boldOblique =
      lower.find("bold") != std::string::npos &&
      (lower.find("oblique") != std::string::npos || lower.find("italic") != std::string::npos);
  EXPECT_TRUE(trebuchet || boldOblique) << file;
}

TEST_F(RenderTest, HudTextBeginsAtItsPosition) {
  TGLBitmapFont font = GameFont();
  RenderForm form;
  AddText(form, font, "ЖЖЖ", 200, 100);
  TFrame frame = Frame(form);
  LitBox box = Lit(frame, 0, 0, kWidth, kHeight);
  ASSERT_GT(box.count, 30);
  EXPECT_GE(box.minX, 199);
  EXPECT_LE(box.minX, 204);
  EXPECT_GE(box.minY, 100);
  EXPECT_LE(box.minY, 106);  // a capital reaches near the top of the line
  EXPECT_LE(box.maxY, 100 + 16);
  EXPECT_GT(box.maxX, 230);  // three wide letters
}

// Each Cyrillic letter is drawn, and drawn as itself: no two look alike.
TEST_F(RenderTest, CyrillicLettersAreDrawnWithTheFont) {
  TGLBitmapFont font = GameFont();
  const std::vector<std::string> letters = {"Ж", "Я", "Б", "ю", "щ", "Ё", "ы"};
  RenderForm form;
  for (size_t i = 0; i < letters.size(); ++i)
    AddText(form, font, letters[i], 40.0f + 40.0f * i, 200);
  TFrame frame = Frame(form);
  std::vector<std::vector<bool>> shapes;
  for (size_t i = 0; i < letters.size(); ++i) {
    int x0 = 38 + 40 * static_cast<int>(i);
    LitBox box = Lit(frame, x0, 195, x0 + 36, 225);
    EXPECT_GT(box.count, 15) << letters[i];
    std::vector<bool> shape;
    for (int y = 195; y < 225; ++y)
      for (int x = x0; x < x0 + 36; ++x)
        shape.push_back(!Near(frame.Pixel(x, y), Hex(kBackground), 40));
    shapes.push_back(shape);
  }
  for (size_t a = 0; a < shapes.size(); ++a)
    for (size_t b = a + 1; b < shapes.size(); ++b)
      EXPECT_NE(shapes[a], shapes[b]) << letters[a] << " " << letters[b];
}

TEST_F(RenderTest, HudTextTakesFontAndModulateColour) {
  TGLBitmapFont font = GameFont();
  RenderForm form;
  TGLHUDText* text = AddText(form, font, "ШШШШ", 100, 100);
  text->ModulateColor = 0xFFFF00FF;  // yellow
  TFrame frame = Frame(form);
  LitBox box = Lit(frame, 90, 95, 200, 125);
  ASSERT_GT(box.count, 30);
  // Fully covered pixels are the font's white times yellow.
  int solid = 0;
  for (int y = box.minY; y <= box.maxY; ++y)
    for (int x = box.minX; x <= box.maxX; ++x)
      if (frame.Pixel(x, y) == 0xFFFF00) ++solid;
  EXPECT_GT(solid, 10);
}

TEST_F(RenderTest, CarriageReturnStartsANewLine) {
  TGLBitmapFont font = GameFont();
  RenderForm form;
  AddText(form, font, "Ж\rЖ", 300, 100);
  TFrame frame = Frame(form);
  LitBox first = Lit(frame, 290, 95, 340, 116), second = Lit(frame, 290, 116, 340, 140);
  EXPECT_GT(first.count, 15);
  EXPECT_GT(second.count, 15);
  EXPECT_LE(second.minX - first.minX, 2);
}

// ---------------------------------------------------------------- additive drawing with gamma

struct AdditiveCase {
  const char* name;
  float gamma;
  // Over the grey 64 base: key (adds nothing), 128, 255, (64, 128, 200).
  uint32_t expected[4];
};
void PrintTo(const AdditiveCase& c, std::ostream* os) { *os << c.name; }

class AdditiveTest : public RenderTest, public testing::WithParamInterface<AdditiveCase> {};

TEST_P(AdditiveTest, PictureIsAddedAfterGamma) {
  const AdditiveCase& c = GetParam();
  RenderForm form;
  form.AddHudSprite(form.hud, Solid(1, 1, {64, 64, 64}), 344, 223, 500, 100);
  TPicture picture = FromRows(4, 1, {{9, 9, 9}, {128, 128, 128}, {255, 255, 255}, {64, 128, 200}});
  TGLHUDSprite* button = form.AddHudSprite(form.hud, picture, 344, 223, 400, 50);
  auto& texture = button->Material.Texture;
  texture.ImageAlpha = tiaTopLeftPointColorTransparent;  // key = the first texel: (9, 9, 9)
  texture.TextureMode = tmReplace;
  texture.MagFilter = maNearest;
  texture.ImageGamma = c.gamma;
  button->Material.BlendingMode = bmAdditive;
  TFrame frame = Frame(form);
  for (int i = 0; i < 4; ++i)
    EXPECT_TRUE(Near(frame.Pixel(194 + 100 * i, 223), c.expected[i], 1))
        << "texel " << i << ": " << std::hex << frame.Pixel(194 + 100 * i, 223)
        << " != " << c.expected[i];
}

INSTANTIATE_TEST_SUITE_P(
    Gamma, AdditiveTest,
    testing::Values(
        // 64 + c
        AdditiveCase{"One", 1.0f, {0x404040, 0xC0C0C0, 0xFFFFFF, 0x80C0FF}},
        // 64 + round(255 (c/255)^5): 128 -> 8, 255 -> 255, 64 -> 0, 200 -> 76
        AdditiveCase{"Point2", 0.2f, {0x404040, 0x484848, 0xFFFFFF, 0x40488C}}),
    [](const testing::TestParamInfo<AdditiveCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rendertest
