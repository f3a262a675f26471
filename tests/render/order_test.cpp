// What covers what: creation order at equal depth, depth, hidden groups,
// scene order between HUD and world, and which sprites are drawn at all.
#include <algorithm>
#include <ostream>
#include <random>
#include <tuple>

#include "render_fixture.h"

namespace rendertest {
namespace {

using namespace platform;

constexpr Rgb kRed{230, 20, 20}, kGreen{20, 230, 20}, kYellow{230, 230, 20}, kWhite{255, 255, 255};

uint32_t AtWorld(const TFrame& frame, const RenderForm& form, float x, float y) {
  int px, py;
  form.ToPixel(x, y, px, py);
  return frame.Pixel(px, py);
}

// Runs each case twice: with `world` holding only sprites (drawn from the
// spatial index) and with a non-sprite child too (walked node by node).
class OrderTest : public RenderTest, public testing::WithParamInterface<bool> {
 protected:
  void Prepare(RenderForm& form) {
    if (GetParam()) new TGLDummyCube(form.world);
  }
};

TEST_P(OrderTest, LaterCreatedCoversEarlierAtEqualDepth) {
  for (bool redFirst : {true, false}) {
    RenderForm form;
    Prepare(form);
    Rgb first = redFirst ? kRed : kGreen, second = redFirst ? kGreen : kRed;
    form.AddSprite(form.world, Solid(2, 2, first), -0.5f, -10, 2, 2);
    form.AddSprite(form.world, Solid(2, 2, second), 0.5f, -10, 2, 2);
    TFrame frame = Frame(form);
    EXPECT_EQ(AtWorld(frame, form, 0, -10), Hex(second)) << "overlap";
    EXPECT_EQ(AtWorld(frame, form, -1.2f, -10), Hex(first)) << "first alone";
  }
}

TEST_P(OrderTest, NearerCoversFartherWhateverTheOrder) {
  for (bool nearFirst : {true, false}) {
    RenderForm form;
    Prepare(form);
    if (nearFirst) form.AddSprite(form.world, Solid(2, 2, kYellow), 0.5f, -10, 2, 2, 0.1f);
    form.AddSprite(form.world, Solid(2, 2, kRed), -0.5f, -10, 2, 2, 0);
    if (!nearFirst) form.AddSprite(form.world, Solid(2, 2, kYellow), 0.5f, -10, 2, 2, 0.1f);
    TFrame frame = Frame(form);
    EXPECT_EQ(AtWorld(frame, form, 0, -10), Hex(kYellow))
        << (nearFirst ? "Z 0.1 created first" : "Z 0.1 created last");
  }
}

// A later sprite's keyed hole writes no depth: the earlier one shows through.
TEST_P(OrderTest, KeyedHoleOfLaterSpriteShowsEarlierOne) {
  RenderForm form;
  Prepare(form);
  form.AddSprite(form.world, Solid(2, 2, kRed), 0, -10, 2, 2);
  // 2 x 2 with the key (bottom-right) in the top-left texel too.
  TGLSprite* holed =
      form.AddSprite(form.world, FromRows(2, 2, {kWhite, kGreen, kGreen, kWhite}), 0, -10, 2, 2);
  holed->Material.Texture.ImageAlpha = tiaBottomRightPointColorTransparent;
  holed->Material.Texture.TextureMode = tmReplace;
  holed->Material.Texture.MagFilter = maNearest;
  holed->Material.BlendingMode = bmAlphaTest50;
  TFrame frame = Frame(form);
  EXPECT_EQ(AtWorld(frame, form, -0.5f, -9.5f), Hex(kRed)) << "through the hole";
  EXPECT_EQ(AtWorld(frame, form, 0.5f, -9.5f), Hex(kGreen));
}

// Twenty distinct pictures (more than one draw can bind), each sprite shifted
// a little to the right of the one before: every sprite's left-hand strip,
// which the next one leaves free, must show that sprite.
TEST_P(OrderTest, ManyPicturesKeepCreationOrder) {
  RenderForm form;
  Prepare(form);
  std::vector<Rgb> colours;
  for (int i = 0; i < 20; ++i) {
    Rgb c{static_cast<uint8_t>(40 + i * 10), static_cast<uint8_t>(200 - i * 9),
          static_cast<uint8_t>(i % 2 ? 60 : 160)};
    colours.push_back(c);
    form.AddSprite(form.world, Solid(1, 1, c), -4 + 0.3f * static_cast<float>(i), -10, 1, 1);
  }
  TFrame frame = Frame(form);
  for (int i = 0; i < 20; ++i)
    EXPECT_EQ(AtWorld(frame, form, -4 + 0.3f * static_cast<float>(i) - 0.35f, -10),
              Hex(colours[static_cast<size_t>(i)]))
        << "sprite " << i;
}

TEST_P(OrderTest, HiddenGroupOrSpriteIsNotDrawn) {
  enum Hide { kNothing, kGroup, kSprite };
  for (Hide hide : {kNothing, kGroup, kSprite}) {
    RenderForm form;
    Prepare(form);
    TGLSprite* sprite = form.AddSprite(form.world, Solid(2, 2, kRed), 0, -10, 2, 2);
    if (hide == kGroup) form.world->SetVisible(false);
    if (hide == kSprite) sprite->SetVisible(false);
    TFrame frame = Frame(form);
    EXPECT_EQ(AtWorld(frame, form, 0, -10), hide == kNothing ? Hex(kRed) : Hex(kBackground))
        << "case " << hide;
  }
}

// The roll turns the object, not its picture.
TEST_P(OrderTest, RolledSpriteIsDrawnUpright) {
  RenderForm form;
  Prepare(form);
  TGLSprite* sprite =
      form.AddSprite(form.world, FromRows(2, 2, {kRed, kGreen, kYellow, kWhite}), 0, -10, 2, 2);
  sprite->Material.Texture.MagFilter = maNearest;
  sprite->SetRollAngle(90);
  TFrame frame = Frame(form);
  EXPECT_EQ(AtWorld(frame, form, -0.5f, -9.5f), Hex(kRed));
  EXPECT_EQ(AtWorld(frame, form, 0.5f, -9.5f), Hex(kGreen));
  EXPECT_EQ(AtWorld(frame, form, -0.5f, -10.5f), Hex(kYellow));
  EXPECT_EQ(AtWorld(frame, form, 0.5f, -10.5f), Hex(kWhite));
}

INSTANTIATE_TEST_SUITE_P(Paths, OrderTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Walked" : "Indexed");
                         });

// HUD nodes draw without the depth test at their place in the walk: a HUD
// sprite before `world` lies under the world, one after it over the world.
TEST_F(RenderTest, HudAndWorldKeepSceneOrder) {
  RenderForm form;
  form.AddHudSprite(form.front, Solid(1, 1, kGreen), 100, 223, 150, 100);
  form.AddHudSprite(form.hud, Solid(1, 1, kYellow), 588, 223, 150, 100);
  form.AddSprite(form.world, Solid(1, 1, kRed), -3.5f, -10, 1, 1);
  form.AddSprite(form.world, Solid(1, 1, kRed), 3.5f, -10, 1, 1);
  TFrame frame = Frame(form);
  EXPECT_EQ(AtWorld(frame, form, -3.5f, -10), Hex(kRed)) << "world over the earlier HUD sprite";
  EXPECT_EQ(frame.Pixel(40, 223), Hex(kGreen));
  EXPECT_EQ(AtWorld(frame, form, 3.5f, -10), Hex(kYellow)) << "later HUD sprite over the world";
}

// An additive sprite in front, created before an opaque one behind it,
// writes depth where it adds colour: the opaque one, drawn later, does not
// cover it, even though an earlier sprite with its picture could take it
// along into an earlier draw.
TEST_F(RenderTest, BlendedSpriteKeepsItsPlaceInTheOrder) {
  RenderForm form;
  form.AddSprite(form.world, Solid(2, 2, kGreen), -3, -10, 2, 2, 0);
  TGLSprite* glow = form.AddSprite(form.world, Solid(2, 2, {100, 0, 0}), 0, -10, 2, 2, 0.1f);
  glow->Material.BlendingMode = bmAdditive;
  form.AddSprite(form.world, Solid(2, 2, kGreen), 0.5f, -10, 2, 2, 0);
  TFrame frame = Frame(form);
  EXPECT_EQ(AtWorld(frame, form, 0, -10),
            Hex({static_cast<uint8_t>(kBackground.r + 100), kBackground.g, kBackground.b}));
  EXPECT_EQ(AtWorld(frame, form, 1.2f, -10), Hex(kGreen));
}

struct GroupingCase {
  const char* name;
  // Sprites made in this order: picture (0 or 1), x, z.
  std::vector<std::tuple<int, float, float>> sprites;
  // A blended sprite far to the left, apart from the others: the world is
  // then drawn in the given order, as ranked depths cannot hold it.
  bool withBlended;
  int draws;
};
void PrintTo(const GroupingCase& c, std::ostream* os) { *os << c.name; }

class GroupingTest : public RenderTest, public testing::WithParamInterface<GroupingCase> {};

// Sprites are drawn in as few draws as keep the picture the same.
TEST_P(GroupingTest, GroupsByPictureWhereOrderCannotShow) {
  const GroupingCase& c = GetParam();
  const Rgb colours[2] = {kRed, kGreen};
  RenderForm form;
  for (auto [picture, x, z] : c.sprites)
    form.AddSprite(form.world, Solid(1, 1, colours[picture]), x, -10, 1, 1, z);
  if (c.withBlended)
    form.AddSprite(form.world, Solid(1, 1, kWhite), -4, -10)->Material.BlendingMode = bmAdditive;
  TFrame frame = Frame(form);
  EXPECT_EQ(Backend().LastFrameStats().drawCalls, c.draws);
  EXPECT_EQ(Backend().LastFrameStats().rankedDepth, !c.withBlended);
  // Whatever the grouping, the last sprite made at the greatest Z shows at its centre's right edge.
  auto [picture, x, z] = c.sprites.back();
  float topZ = z;
  for (auto [p, sx, sz] : c.sprites) topZ = std::max(topZ, sz);
  if (z == topZ) {
    EXPECT_EQ(AtWorld(frame, form, x + 0.45f, -10), Hex(colours[picture]));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, GroupingTest,
    testing::Values(
        // Apart from each other: one draw per picture.
        GroupingCase{"Apart", {{0, -4, 0}, {1, -2, 0}, {0, 0, 0}, {1, 2, 0}, {0, 4, 0}}, false, 2},
        // Overlapping at different depths: the depth test decides, one draw per picture.
        GroupingCase{
            "OverlapAtDifferentDepths", {{0, 0, 0}, {1, 0.5f, 0.1f}, {0, 1, 0.2f}}, false, 2},
        // Overlapping at the same depth: ranked depths keep the later one
        // on top, so one draw per picture still.
        GroupingCase{"OverlapAtTheSameDepth", {{0, 0, 0}, {1, 0.5f, 0}, {0, 1, 0}}, false, 2},
        // The same in the given order: each must follow the one before (and
        // the blended sprite takes a draw of its own).
        GroupingCase{"OverlapAtTheSameDepthInOrder", {{0, 0, 0}, {1, 0.5f, 0}, {0, 1, 0}}, true, 4},
        GroupingCase{"OverlapAtDifferentDepthsInOrder",
                     {{0, 0, 0}, {1, 0.5f, 0.1f}, {0, 1, 0.2f}},
                     true,
                     3}),
    [](const testing::TestParamInfo<GroupingCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- what is drawn at all

TEST_F(RenderTest, OnlySpritesInViewAreDrawn) {
  RenderForm form;
  // Along the street, far above and below the view.
  for (int i = 0; i < 5000; ++i)
    form.AddSprite(form.world, Solid(1, 1, kRed), static_cast<float>(i % 5) - 2,
                   20 + static_cast<float>(i / 5));
  for (int i = 0; i < 3; ++i)
    form.AddSprite(form.world, Solid(1, 1, kGreen), static_cast<float>(i) - 1, -10);
  TGLSprite* lantern = form.AddSprite(form.world, Solid(1, 1, kYellow), 4.5f, -15, 2, 2.5f);
  Frame(form);
  EXPECT_EQ(Backend().LastFrameStats().worldSprites, 3);

  // Moving into view (a large sprite whose centre stays outside) draws it.
  lantern->SetY(-14.3f);
  TFrame frame = Frame(form);
  EXPECT_EQ(Backend().LastFrameStats().worldSprites, 4);
  EXPECT_EQ(AtWorld(frame, form, 4.5f, -13.1f), Hex(kYellow));

  // A sprite freed is gone from the screen.
  delete lantern;
  frame = Frame(form);
  EXPECT_EQ(Backend().LastFrameStats().worldSprites, 3);
  EXPECT_EQ(AtWorld(frame, form, 4.5f, -13.1f), Hex(kBackground));

  // Moving the group moves its sprites.
  form.world->SetPosition(0, -1, 0);
  frame = Frame(form);
  EXPECT_EQ(AtWorld(frame, form, -1, -11), Hex(kGreen));
  EXPECT_EQ(AtWorld(frame, form, -1, -10.3f), Hex(kBackground));
}

// A crowded street drawn with ranked depths and again in the given order
// (a blended sprite in the top-left corner forces that) must show the same
// pixels everywhere but in that corner: ties, depths, keyed holes, both
// filters, sprites beyond the near plane, groups and visibility.
TEST_F(RenderTest, RankedDepthsDrawWhatTheGivenOrderDraws) {
  for (unsigned seed : {1u, 2u, 3u}) {
    std::mt19937 random(seed);
    auto uniform = [&random](float low, float high) {
      return std::uniform_real_distribution<float>(low, high)(random);
    };
    std::vector<TPicture> pictures;
    for (int i = 0; i < 6; ++i) {
      // 4 x 4 with the key (bottom-right) in scattered texels.
      std::vector<Rgb> pixels;
      Rgb key{255, 0, 255};
      for (int t = 0; t < 16; ++t)
        pixels.push_back(t == 15 || (t * (i + 3)) % 7 == 0 ? key
                                                           : Rgb{static_cast<uint8_t>(30 * i + 20),
                                                                 static_cast<uint8_t>(200 - t * 9),
                                                                 static_cast<uint8_t>(t * 15)});
      pictures.push_back(FromRows(4, 4, pixels));
    }
    auto build = [&](RenderForm& form, bool blended) {
      random.seed(seed);
      TGLDummyCube* group = new TGLDummyCube(form.world);
      group->SetPosition(0.3f, -0.2f, 0.05f);
      for (int i = 0; i < 150; ++i) {
        TGLBaseSceneObject* parent = i % 5 == 0 ? group : form.world;
        const float depths[] = {0, 0, 0.1f, 0.2f, 0.7f};
        TGLSprite* s = form.AddSprite(parent, pictures[random() % pictures.size()],
                                      uniform(-4, 4.5f), uniform(-13, -7), uniform(0.3f, 2.5f),
                                      uniform(0.3f, 2.5f), depths[random() % 5]);
        TGLTexture& t = s->Material.Texture;
        t.ImageAlpha = tiaBottomRightPointColorTransparent;
        t.TextureMode = tmReplace;
        t.MagFilter = random() % 2 ? maNearest : maLinear;
        s->Material.BlendingMode = random() % 3 ? bmAlphaTest50 : bmAlphaTest100;
        if (random() % 17 == 0) s->SetVisible(false);
      }
      if (blended)
        form.AddSprite(form.world, Solid(1, 1, kWhite), -4.4f, -7.2f, 0.5f, 0.5f)
            ->Material.BlendingMode = bmAdditive;
    };
    RenderForm rankedForm, orderedForm;
    build(rankedForm, false);
    build(orderedForm, true);
    TFrame ranked = Frame(rankedForm);
    ASSERT_TRUE(Backend().LastFrameStats().rankedDepth);
    TFrame ordered = Frame(orderedForm);
    ASSERT_FALSE(Backend().LastFrameStats().rankedDepth);
    int cornerX, cornerY;
    orderedForm.ToPixel(-4.1f, -7.5f, cornerX, cornerY);
    int differing = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        if (!(x <= cornerX && y <= cornerY) && ranked.Pixel(x, y) != ordered.Pixel(x, y))
          ++differing;
    EXPECT_EQ(differing, 0) << "seed " << seed;
  }
}

// World sprites nearer than the near plane (the camera stands at Z 1) are
// clipped away whichever way the world is drawn.
TEST_F(RenderTest, SpritesBeyondTheNearPlaneAreNotDrawn) {
  for (bool blended : {false, true}) {
    RenderForm form;
    const float nearZ = 1 - form.camera->NearPlane(kWidth);
    form.AddSprite(form.world, Solid(1, 1, kRed), -1, -10, 1, 1, nearZ - 0.01f);
    form.AddSprite(form.world, Solid(1, 1, kGreen), 1, -10, 1, 1, nearZ + 0.01f);
    form.AddSprite(form.world, Solid(1, 1, kYellow), 1, -10, 1, 1, 0);
    if (blended)
      form.AddSprite(form.world, Solid(1, 1, kWhite), -4, -8)->Material.BlendingMode = bmAdditive;
    TFrame frame = Frame(form);
    EXPECT_EQ(Backend().LastFrameStats().rankedDepth, !blended);
    EXPECT_EQ(AtWorld(frame, form, -1, -10), Hex(kRed)) << "just inside, blended " << blended;
    EXPECT_EQ(AtWorld(frame, form, 1, -10), Hex(kYellow))
        << "beyond the plane, blended " << blended;
  }
}

}  // namespace
}  // namespace rendertest
