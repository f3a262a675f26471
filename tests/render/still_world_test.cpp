// The world drawn as a kept picture of its still part with the moving part
// drawn again over it: the same pixels as the whole world drawn at once,
// frame after frame, and the kept picture made again exactly when what it
// shows changes.
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "render_fixture.h"

namespace rendertest {
namespace {

using namespace platform;

constexpr Rgb kKey{255, 0, 255};

// A `size` x `size` picture of one shade with a pattern, keyed (bottom-right
// texel) here and there as the street's tiles are at their corners.
TPicture Tile(int size, int shade) {
  std::vector<Rgb> pixels;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      bool keyed =
          (x == size - 1 && y == size - 1) || (shade % 3 == 0 && (x * 7 + y * 3) % 29 == 0);
      pixels.push_back(keyed ? kKey
                             : Rgb{static_cast<uint8_t>(shade * 40 + x % 17),
                                   static_cast<uint8_t>(90 + (x ^ y) % 64),
                                   static_cast<uint8_t>(30 + y)});
    }
  return FromRows(size, size, pixels);
}

void Scenery(TGLSprite* sprite) {
  sprite->Material.Texture.ImageAlpha = tiaBottomRightPointColorTransparent;
  sprite->Material.Texture.TextureMode = tmReplace;
  sprite->Material.BlendingMode = bmAlphaTest50;
}

void Figure(TGLSprite* sprite) {
  sprite->Material.Texture.ImageAlpha = tiaTopLeftPointColorTransparent;
  sprite->Material.Texture.TextureMode = tmReplace;
  sprite->Material.Texture.MagFilter = maNearest;
  sprite->Material.BlendingMode = bmAlphaTest100;
}

// A street like the game's: tiles and grass over the whole view, lanterns
// over them, figures at the tiles' depth (some created before the tiles, so
// under them, some after) and above it.
struct Street {
  explicit Street(RenderForm& form) {
    for (int i = 0; i < 4; ++i) tiles.push_back(Tile(128, i + 1));
    // A figure: keyed (bottom-left) around a body.
    std::vector<Rgb> body;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x)
        body.push_back(y == 15 || x < 4 || x > 11 ? Rgb{0, 0, 0}
                                                  : Rgb{static_cast<uint8_t>(200 + x), 60, 40});
    figure = FromRows(16, 16, body);
    std::vector<Rgb> post;
    for (int y = 0; y < 120; ++y)
      for (int x = 0; x < 96; ++x)
        post.push_back((y >= 8 && y < 36 && x >= 30 && x < 66) ||
                               (y >= 36 && x >= 45 && x < 51 && y < 119)
                           ? Rgb{static_cast<uint8_t>(100 + x), static_cast<uint8_t>(50 + y), 200}
                           : Rgb{6, 6, 10});
    lantern = FromRows(96, 120, post);

    for (int i = 0; i < 3; ++i)
      AddFigure(form, -2.5f + 2.0f * static_cast<float>(i), -9.0f + 0.7f * i, 0, -0.6f);
    for (int y = -14; y <= -6; ++y)
      for (int x = -6; x <= 5; ++x) {
        TGLSprite* tile = form.AddSprite(form.world, tiles[static_cast<size_t>((x * 3 + y) & 3)],
                                         x + 0.5f, y + 0.5f);
        Scenery(tile);
        street.push_back(tile);
      }
    for (float y : {-12.0f, -8.5f}) {
      TGLSprite* post = form.AddSprite(form.world, lantern, 3.5f, y, 2, 2.5f);
      Scenery(post);
      lanterns.push_back(post);
    }
    for (int i = 0; i < 4; ++i)
      AddFigure(form, -3.2f + 1.9f * static_cast<float>(i), -11.5f, 0, 0.45f);
    AddFigure(form, 0.3f, -10.2f, 0.1f, 0.8f);
    AddFigure(form, 1.1f, -7.4f, 0.1f, 0);  // stands
  }

  void AddFigure(RenderForm& form, float x, float y, float z, float speed) {
    TGLSprite* sprite = form.AddSprite(form.world, figure, x, y, 1, 1, z);
    Figure(sprite);
    figures.push_back(sprite);
    speeds.push_back(speed);
  }

  // One frame of walking: every figure moves by its speed.
  void Step() {
    for (size_t i = 0; i < figures.size(); ++i)
      if (speeds[i] != 0) figures[i]->SetY(figures[i]->Y() + speeds[i] / 60);
  }

  std::vector<TPicture> tiles;
  TPicture figure, lantern;
  std::vector<TGLSprite*> street, lanterns, figures;
  std::vector<float> speeds;
};

int Differing(const TFrame& a, const TFrame& b) {
  int differing = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) differing += a.Pixel(x, y) != b.Pixel(x, y);
  return differing;
}

class StillWorldTest : public RenderTest {
 protected:
  // Draws the form keeping the still part, then whole; the two pictures must
  // agree. Returns how the first drew its world.
  TStillUse Compare(const RenderForm& form, const std::string& when) {
    Backend().SetKeepingStill(true);
    TFrame kept = Frame(form);
    TStillUse use = Backend().LastFrameStats().stillUse;
    Backend().SetKeepingStill(false);
    TFrame whole = Frame(form);
    Backend().SetKeepingStill(true);
    EXPECT_EQ(Backend().LastFrameStats().stillUse, TStillUse::Whole);
    EXPECT_EQ(Differing(kept, whole), 0) << when;
    return use;
  }
  void TearDown() override { Backend().SetKeepingStill(true); }
};

// Through a walk with everything that changes what the kept picture shows:
// a still tile given another picture, a lantern hidden and shown again, a
// still figure that starts walking, a walking one that stops, a figure
// created late under the figures' depth, a freed tile, and figures walking
// over tiles, lanterns and each other.
TEST_F(StillWorldTest, KeptAndMovingPartsDrawWhatTheWholeWorldDraws) {
  RenderForm form;
  Street street(form);
  int kept = 0, made = 0;
  for (int frame = 1; frame <= 130; ++frame) {
    street.Step();
    if (frame == 40) street.street[30]->Material.Texture.SetPicture(street.tiles[0]);
    if (frame == 50) street.lanterns[1]->SetVisible(false);
    if (frame == 60) street.lanterns[1]->SetVisible(true);
    if (frame == 70) street.speeds.back() = -0.7f;  // the standing figure walks
    if (frame == 75) street.speeds[3] = 0;          // a walking one stops
    if (frame == 80) street.AddFigure(form, -1.0f, -10.0f, 0, 0.3f);
    if (frame == 90) delete street.street[45];
    TStillUse use = Compare(form, "frame " + std::to_string(frame));
    kept += use == TStillUse::Kept;
    made += use == TStillUse::Made;
    if (testing::Test::HasFailure()) break;
  }
  // Each change above that touches the still part makes the picture again.
  EXPECT_GE(made, 5);
  EXPECT_GE(kept, 60);
}

TEST_F(StillWorldTest, KeptPictureIsMadeAgainWhenWhatItShowsChanges) {
  RenderForm form;
  Street street(form);
  auto run = [&](int frames) {
    std::vector<TStillUse> uses;
    for (int i = 0; i < frames; ++i) {
      street.Step();
      Frame(form);
      uses.push_back(Backend().LastFrameStats().stillUse);
    }
    return uses;
  };
  auto count = [](const std::vector<TStillUse>& uses, TStillUse use) {
    return static_cast<int>(std::count(uses.begin(), uses.end(), use));
  };

  // Drawn whole until the street has stood still a while, then made once
  // and kept.
  std::vector<TStillUse> uses = run(40);
  EXPECT_EQ(uses.front(), TStillUse::Whole);
  EXPECT_EQ(count(uses, TStillUse::Made), 1);
  EXPECT_EQ(uses.back(), TStillUse::Kept);
  EXPECT_GT(Backend().LastFrameStats().movingBoxes, 0);

  // A camera that moves has nothing to keep; once it stops it is kept again.
  form.camera->SetY(-9.9f);
  uses = run(1);
  EXPECT_EQ(uses[0], TStillUse::Whole);
  uses = run(40);
  EXPECT_EQ(count(uses, TStillUse::Made), 1);
  EXPECT_EQ(uses.back(), TStillUse::Kept);

  // A still tile moved: it joins the moving part at once.
  street.street[20]->SetX(street.street[20]->X() + 0.25f);
  uses = run(2);
  EXPECT_EQ(uses[0], TStillUse::Made);
  EXPECT_EQ(uses[1], TStillUse::Kept);

  // Another background colour: drawn whole again for a while.
  form.viewer.BackgroundColor = 0x102030FF;
  uses = run(3);
  EXPECT_EQ(count(uses, TStillUse::Whole), 3);

  // A blended sprite takes the world out of ranked depths: drawn whole.
  form.AddSprite(form.world, Solid(1, 1, {255, 255, 255}), -4, -8)->Material.BlendingMode =
      bmAdditive;
  uses = run(30);
  EXPECT_EQ(count(uses, TStillUse::Whole), 30);
}

// Too much moving to be worth it: many walking figures are drawn whole.
TEST_F(StillWorldTest, ACrowdIsDrawnWhole) {
  RenderForm form;
  Street street(form);
  std::mt19937 random(7);
  for (int i = 0; i < 40; ++i)
    street.AddFigure(form, std::uniform_real_distribution<float>(-4.5f, 4.5f)(random),
                     std::uniform_real_distribution<float>(-12.5f, -7.5f)(random), 0, -0.5f);
  for (int frame = 1; frame <= 30; ++frame) {
    street.Step();
    EXPECT_EQ(Compare(form, "frame " + std::to_string(frame)), TStillUse::Whole);
  }
}

}  // namespace
}  // namespace rendertest
