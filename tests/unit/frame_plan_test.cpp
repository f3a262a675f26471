// The frame plan, without a display: ranked depths, batches and moving
// rectangles, checked by drawing the plan on a small grid of pixel centres
// (depth test, blending order, scissor) against every quad drawn on its own
// in the order given.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/FramePlan.h"

namespace {

using namespace platform;

constexpr int kSide = 32;  // the grid, in pixels: a power of two keeps its arithmetic exact
constexpr float kNear = 0, kFar = 10, kEyeZ = 5;
constexpr uint32_t kBackground = 0;
constexpr uint32_t kFarDepth = (1u << 24) - 1;

// World units are pixels: (0, 0) is the bottom-left corner of the grid.
void Setup(TSpaceSetup (&spaces)[3], TDepthMapping& depth) {
  for (TSpaceSetup& space : spaces) {
    std::fill(std::begin(space.matrix), std::end(space.matrix), 0.0f);
    space.matrix[0] = 2.0f / kSide;
    space.matrix[5] = 2.0f / kSide;
    space.matrix[12] = space.matrix[13] = -1;
    space.matrix[15] = 1;
    space.matrix[10] = 1;
    space.viewport[0] = space.viewport[1] = 0;
    space.viewport[2] = space.viewport[3] = kSide;
  }
  depth = {-2 / (kFar - kNear), 2 * (kEyeZ - kNear) / (kFar - kNear) - 1};
}

// What a pixel shows: the last quad kept there, or for blended quads a mix
// that depends on the order they came in.
struct Grid {
  std::vector<uint32_t> colour = std::vector<uint32_t>(kSide * kSide, kBackground);
  std::vector<uint32_t> depth = std::vector<uint32_t>(kSide * kSide, kFarDepth);
  bool operator==(const Grid&) const = default;
};

// Draws a quad (its id in `r`) as GL would at the pixel centres inside `box`
// (rows from the bottom): the depth test in 24-bit steps, less or equal.
void DrawQuad(Grid& grid, const TDrawState& state, const TQuad& q, const float* matrix,
              const TPixelBox& box = {0, 0, kSide, kSide}) {
  const float ndc = matrix[10] * q.z + matrix[14];
  if (!(ndc >= -1 && ndc <= 1)) return;  // clipped by the near or far plane
  const auto depth =
      static_cast<uint32_t>(std::lround((static_cast<double>(ndc) * 0.5 + 0.5) * kFarDepth));
  const float x0 = q.x0 + (q.x1 - q.x0) * q.s0, x1 = q.x0 + (q.x1 - q.x0) * q.s1;
  const float y0 = q.y0 + (q.y1 - q.y0) * q.t0, y1 = q.y0 + (q.y1 - q.y0) * q.t1;
  for (int y = box.y0; y < box.y1; ++y)
    for (int x = box.x0; x < box.x1; ++x) {
      const float cx = static_cast<float>(x) + 0.5f, cy = static_cast<float>(y) + 0.5f;
      if (cx < std::min(x0, x1) || cx >= std::max(x0, x1) || cy < std::min(y0, y1) ||
          cy >= std::max(y0, y1))
        continue;
      const size_t at = static_cast<size_t>(y) * kSide + x;
      if (state.depthTest) {
        if (depth > grid.depth[at]) continue;
        grid.depth[at] = depth;
      }
      const auto id = static_cast<uint32_t>(q.r);
      grid.colour[at] = state.blend == TBlend::Opaque ? id : grid.colour[at] * 31 + id;
    }
}

void DrawBatches(Grid& grid, const std::vector<TBatch>& batches, size_t first, size_t last,
                 const float* matrix, const TPixelBox& box = {0, 0, kSide, kSide}) {
  for (size_t b = first; b < last; ++b)
    for (const TQuad& quad : batches[b].quads) DrawQuad(grid, batches[b].state, quad, matrix, box);
}

struct Added {
  TDrawState state;
  uint32_t texture;
  TQuad quad;
};

// Random world quads: a few textures, a few depths (ties included), some
// reaching beyond the near or far plane.
std::vector<Added> RandomWorld(std::mt19937& random, size_t count, bool someBlended,
                               bool someUntested) {
  std::uniform_int_distribution<int> place(-2, kSide), size(1, 9), pick(0, 9);
  const float depths[] = {-6, 0, 1, 1.00001f, 2, 4.5f, 6};
  std::vector<Added> quads;
  for (size_t i = 0; i < count; ++i) {
    Added a;
    a.state = {TSpace::World, TBlend::Opaque, true};
    if (someBlended && pick(random) == 0) a.state.blend = TBlend::Transparency;
    if (someUntested && pick(random) == 0) a.state.depthTest = false;
    a.texture = 1 + static_cast<uint32_t>(pick(random) % 3);
    const float x = static_cast<float>(place(random)), y = static_cast<float>(place(random));
    a.quad.x0 = x;
    a.quad.y0 = y + static_cast<float>(size(random));  // top-left first, as world sprites are given
    a.quad.x1 = x + static_cast<float>(size(random));
    a.quad.y1 = y;
    a.quad.z = depths[pick(random) % 7];
    a.quad.r = static_cast<float>(i + 1);
    a.quad.mode = kReplace;
    if (pick(random) == 0) {  // a trimmed band: part of the rectangle
      a.quad.s0 = 0.25f;
      a.quad.t1 = 0.5f;
    }
    quads.push_back(a);
  }
  return quads;
}

Grid DrawnOneByOne(const std::vector<Added>& quads, const float* matrix) {
  Grid grid;
  for (const Added& a : quads) DrawQuad(grid, a.state, a.quad, matrix);
  return grid;
}

TFramePlan Planned(const std::vector<Added>& quads) {
  TSpaceSetup spaces[3];
  TDepthMapping depth;
  Setup(spaces, depth);
  TFramePlan plan;
  plan.Begin(spaces, depth);
  for (const Added& a : quads) plan.Add(a.state, a.texture, 7, a.quad);
  plan.Prepare();
  return plan;
}

const float* WorldMatrix(const TFramePlan& plan) {
  return plan.Spaces()[static_cast<int>(TSpace::World)].matrix;
}

// The matrix the camera gives, before any ranking.
std::vector<float> CameraMatrix() {
  TSpaceSetup spaces[3];
  TDepthMapping depth;
  Setup(spaces, depth);
  std::vector<float> m(spaces[0].matrix, spaces[0].matrix + 16);
  m[10] = depth.scale;
  m[14] = depth.offset;
  return m;
}

TEST(FramePlan, BatchesDrawWhatEveryQuadDrawnInTurnDraws) {
  struct Case {
    std::string name;
    bool blended, untested;
  };
  const Case cases[] = {
      {"every quad opaque and depth-tested: ranked", false, false},
      {"some blended: regrouped where order cannot matter", true, false},
      {"some without the depth test", false, true},
      {"both", true, true},
  };
  const std::vector<float> camera = CameraMatrix();
  for (const Case& c : cases) {
    std::mt19937 random(7);
    for (int frame = 0; frame < 150; ++frame) {
      const std::vector<Added> quads = RandomWorld(random, 40, c.blended, c.untested);
      TFramePlan plan = Planned(quads);
      Grid planned;
      DrawBatches(planned, plan.Batches(), 0, plan.Batches().size(), WorldMatrix(plan));
      const Grid given = DrawnOneByOne(quads, camera.data());
      ASSERT_EQ(planned.colour, given.colour) << c.name << ", frame " << frame;
      const bool rankable = std::all_of(quads.begin(), quads.end(), [](const Added& a) {
        return a.state.blend == TBlend::Opaque && a.state.depthTest;
      });
      ASSERT_EQ(plan.RankedDepth(), rankable) << c.name;
    }
  }
}

TEST(FramePlan, RankedWorldIsOneBatchPerTextureNearestFirstAndDropsWhatThePlanesClip) {
  // Textures 1, 2, 1 at Z 1, 2, 1 (eye at 5: Z 2 is nearer); one beyond the
  // far plane, one behind the near plane.
  std::vector<Added> quads;
  const float zs[] = {1, 2, 1, -6, 6};
  const uint32_t textures[] = {1, 2, 1, 2, 1};
  for (int i = 0; i < 5; ++i) {
    Added a{{TSpace::World, TBlend::Opaque, true}, textures[i], {}};
    a.quad = {0, 4, 4, 0};
    a.quad.z = zs[i];
    a.quad.r = static_cast<float>(i + 1);
    quads.push_back(a);
  }
  TFramePlan plan = Planned(quads);
  ASSERT_TRUE(plan.RankedDepth());
  EXPECT_TRUE(plan.UsesDepth());
  EXPECT_EQ(plan.WorldItems(), 5u);
  ASSERT_EQ(plan.Batches().size(), 2u);
  EXPECT_EQ(plan.WorldBatches(), 2u);
  const std::vector<TBatch>& batches = plan.Batches();
  EXPECT_EQ(batches[0].texture, 2u) << "the nearest quad's texture first";
  ASSERT_EQ(batches[0].quads.size(), 1u);
  ASSERT_EQ(batches[1].quads.size(), 2u);
  // A tie: the later quad is the one that shows, so it ranks nearer.
  EXPECT_EQ(batches[1].quads[0].r, 3);
  EXPECT_EQ(batches[1].quads[1].r, 1);
  EXPECT_LT(batches[1].quads[0].z, batches[1].quads[1].z);
  EXPECT_EQ(plan.Items()[3].rank, TFramePlan::kClipped);
  EXPECT_EQ(plan.Items()[4].rank, TFramePlan::kClipped);
}

TEST(FramePlan, WorldBatchesEndWhereTheFirstOtherSpaceBegins) {
  struct Case {
    std::string name;
    std::vector<TSpace> spaces;
    size_t worldItems, worldBatches;
  };
  const Case cases[] = {
      {"world, then HUD and panels",
       {TSpace::World, TSpace::World, TSpace::Viewer, TSpace::Window},
       2,
       1},
      {"HUD first: no leading world", {TSpace::Viewer, TSpace::World}, 0, 0},
      {"world only", {TSpace::World}, 1, 1},
      {"nothing", {}, 0, 0},
  };
  for (const Case& c : cases) {
    std::vector<Added> quads;
    for (TSpace space : c.spaces) {
      Added a{{space, TBlend::Opaque, space == TSpace::World}, 1, {}};
      a.quad = {0, 4, 4, 0};
      quads.push_back(a);
    }
    TFramePlan plan = Planned(quads);
    EXPECT_EQ(plan.WorldItems(), c.worldItems) << c.name;
    EXPECT_EQ(plan.WorldBatches(), c.worldBatches) << c.name;
    const bool anyWorld =
        std::find(c.spaces.begin(), c.spaces.end(), TSpace::World) != c.spaces.end();
    EXPECT_EQ(plan.UsesDepth(), anyWorld) << c.name;
  }
}

// The kept picture (the still quads over the background) with each moving
// rectangle drawn again over it from the background up.
Grid DrawnOverKeptPicture(TFramePlan& plan, const std::vector<uint8_t>& still) {
  Grid grid;
  std::vector<uint32_t> picked;
  for (size_t i = 0; i < plan.WorldItems(); ++i)
    if (still[i] && plan.Items()[i].rank != TFramePlan::kClipped)
      picked.push_back(static_cast<uint32_t>(i));
  std::vector<TBatch> picture;
  plan.GroupRanked(picked, picture);
  DrawBatches(grid, picture, 0, picture.size(), WorldMatrix(plan));
  size_t first = 0;
  for (size_t b = 0; b < plan.MovingBoxes().size(); ++b) {
    const TPixelBox& box = plan.MovingBoxes()[b];
    for (int y = box.y0; y < box.y1; ++y)
      for (int x = box.x0; x < box.x1; ++x) {
        grid.colour[static_cast<size_t>(y) * kSide + x] = kBackground;
        grid.depth[static_cast<size_t>(y) * kSide + x] = kFarDepth;
      }
    DrawBatches(grid, plan.BoxBatches(), first, plan.BoxEnds()[b], WorldMatrix(plan), box);
    first = plan.BoxEnds()[b];
  }
  return grid;
}

TEST(FramePlan, MovingRectanglesOverTheKeptPictureDrawTheWholeWorld) {
  std::mt19937 random(11);
  std::bernoulli_distribution moving(0.08);
  const std::vector<float> camera = CameraMatrix();
  int drawnInTwoParts = 0;
  for (int frame = 0; frame < 300; ++frame) {
    const std::vector<Added> quads = RandomWorld(random, 40, false, false);
    TFramePlan plan = Planned(quads);
    std::vector<uint8_t> still(plan.WorldItems());
    for (uint8_t& s : still) s = !moving(random);
    if (!plan.PlanMovingBoxes(still, kSide, kSide)) continue;
    ++drawnInTwoParts;
    Grid twoParts = DrawnOverKeptPicture(plan, still);
    ASSERT_EQ(twoParts.colour, DrawnOneByOne(quads, camera.data()).colour) << "frame " << frame;
  }
  EXPECT_GT(drawnInTwoParts, 50);
}

TEST(FramePlan, TheWorldIsDrawnWholeWhenTheMovingPartIsNotWorthIt) {
  auto quad = [](float x, float y, float side) {
    Added a{{TSpace::World, TBlend::Opaque, true}, 1, {}};
    a.quad = {x, y + side, x + side, y};
    a.quad.z = 1;
    return a;
  };
  struct Case {
    std::string name;
    std::vector<Added> quads;
    std::vector<uint8_t> still;
    bool planned;
  };
  std::vector<Added> many, manyAndTile;
  for (int i = 0; i < 33; ++i)
    many.push_back(quad(static_cast<float>(i % 6) * 4, static_cast<float>(i / 6) * 4, 1));
  manyAndTile = many;
  manyAndTile.push_back(quad(0, 0, kSide));
  std::vector<uint8_t> allMoving(33, 0), tileStill(34, 0);
  tileStill[33] = 1;
  std::vector<uint8_t> thirtyTwoMoving = tileStill;
  thirtyTwoMoving[0] = 1;
  const Case cases[] = {
      {"a small figure over a still tile", {quad(0, 0, kSide), quad(3, 3, 2)}, {1, 0}, true},
      {"nothing still", many, allMoving, false},
      {"33 moving rectangles", manyAndTile, tileStill, false},
      {"32 moving rectangles", manyAndTile, thirtyTwoMoving, true},
      {"a moving rectangle over half the frame",
       {quad(0, 0, kSide), quad(0, 0, 22)},
       {1, 0},
       false},
      {"a moving rectangle just under half", {quad(0, 0, kSide), quad(0, 0, 21)}, {1, 0}, true},
  };
  for (const Case& c : cases) {
    TFramePlan plan = Planned(c.quads);
    EXPECT_EQ(plan.PlanMovingBoxes(c.still, kSide, kSide), c.planned) << c.name;
  }
  // The figure's rectangle, with a pixel to spare on each side.
  TFramePlan plan = Planned({quad(0, 0, kSide), quad(3, 3, 2)});
  ASSERT_TRUE(plan.PlanMovingBoxes({1, 0}, kSide, kSide));
  ASSERT_EQ(plan.MovingBoxes().size(), 1u);
  const TPixelBox box = plan.MovingBoxes()[0];
  EXPECT_EQ(std::vector<int>({box.x0, box.y0, box.x1, box.y1}), std::vector<int>({2, 2, 6, 6}));
  // Beyond the frame's edge the rectangle is cut.
  TFramePlan atEdge = Planned({quad(0, 0, kSide), quad(30, 30, 4)});
  ASSERT_TRUE(atEdge.PlanMovingBoxes({1, 0}, kSide, kSide));
  const TPixelBox cut = atEdge.MovingBoxes()[0];
  EXPECT_EQ(std::vector<int>({cut.x0, cut.y0, cut.x1, cut.y1}),
            std::vector<int>({29, 29, kSide, kSide}));
}

}  // namespace
