// The index of world sprites behind the renderer's culling (no display needed).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/sdl/SpatialIndex.h"

namespace {

using namespace platform;

TGLSprite* Sprite(TGLBaseSceneObject* parent, float x, float y, float w = 1, float h = 1) {
  auto* s = new TGLSprite(parent);
  s->SetWidth(w);
  s->SetHeight(h);
  s->SetPosition(x, y, 0);
  return s;
}

struct IndexTest : testing::Test {
  TGLScene scene;
  TGLDummyCube* world = new TGLDummyCube(&scene.Objects());
  TSpatialIndex index;

  std::vector<const TGLSprite*> Query(float left, float bottom, float right, float top) {
    std::vector<const TGLSprite*> out;
    index.Query(*world, left, bottom, right, top, out);
    return out;
  }
};

TEST_F(IndexTest, FindsSpritesInTheAreaInCreationOrder) {
  TGLSprite* a = Sprite(world, 0, 0);
  index.Attach(&scene);  // sprites made before attaching are indexed too
  TGLSprite* far = Sprite(world, 0, 100);
  TGLSprite* b = Sprite(world, 3, 1);
  TGLSprite* c = Sprite(world, -3, -1);
  EXPECT_EQ(Query(-5, -3, 5, 3), (std::vector<const TGLSprite*>{a, b, c}));
  EXPECT_EQ(Query(-5, 98, 5, 102), (std::vector<const TGLSprite*>{far}));
  // Moving keeps the place in the order.
  a->SetY(100.5f);
  EXPECT_EQ(Query(-5, 98, 5, 102), (std::vector<const TGLSprite*>{a, far}));
  EXPECT_EQ(Query(-5, -3, 5, 3), (std::vector<const TGLSprite*>{b, c}));
  EXPECT_EQ(index.Size(), 4u);
}

TEST_F(IndexTest, RectanglesCountNotCentres) {
  index.Attach(&scene);
  // Far away in many cells, so a query looks at its own cells only.
  for (int i = 0; i < 200; ++i) Sprite(world, 0, 100 + 2.0f * static_cast<float>(i));
  TGLSprite* edge = Sprite(world, 5.4f, 0);                // reaches x 4.9
  TGLSprite* lantern = Sprite(world, 0, 4.4f, 2, 2.5f);    // reaches down to y 3.15
  TGLSprite* huge = Sprite(world, 50, 50, 200, 200);       // too large for a cell
  Sprite(world, 5.6f, 0);                                  // from x 5.1: outside
  TGLSprite* wideLeft = Sprite(world, -6.8f, 0, 3.8f, 1);  // reaches x -4.9
  TGLSprite* wideRight = Sprite(world, 6.8f, 1, 3.8f, 1);  // reaches x 4.9
  EXPECT_EQ(Query(-5, -3.24f, 5, 3.24f),
            (std::vector<const TGLSprite*>{edge, lantern, huge, wideLeft, wideRight}));
  // Growing a sprite is a move too.
  huge->SetWidth(1);
  huge->SetHeight(1);
  EXPECT_EQ(Query(-5, -3.24f, 5, 3.24f),
            (std::vector<const TGLSprite*>{edge, lantern, wideLeft, wideRight}));
}

TEST_F(IndexTest, FreedSpritesLeaveTheIndex) {
  index.Attach(&scene);
  // Many in one cell, freed in an order that moves the others around.
  std::vector<TGLSprite*> sprites;
  for (int i = 0; i < 50; ++i) sprites.push_back(Sprite(world, 0.5f, 0.5f));
  for (int i = 0; i < 50; i += 2) delete sprites[static_cast<size_t>(i)];
  std::vector<const TGLSprite*> expected;
  for (int i = 1; i < 50; i += 2) expected.push_back(sprites[static_cast<size_t>(i)]);
  EXPECT_EQ(Query(0, 0, 1, 1), expected);
  EXPECT_TRUE(index.HoldsAllChildrenOf(*world));
  delete world;  // frees the rest
  EXPECT_EQ(index.Size(), 0u);
}

TEST_F(IndexTest, OnlyAParentOfSpritesAloneIsHeld) {
  index.Attach(&scene);
  EXPECT_FALSE(index.HoldsAllChildrenOf(*world)) << "no sprites";
  Sprite(world, 0, 0);
  EXPECT_TRUE(index.HoldsAllChildrenOf(*world));
  new TGLHUDText(world);
  EXPECT_FALSE(index.HoldsAllChildrenOf(*world)) << "a text among the sprites";
}

TEST_F(IndexTest, OddPlacesAndWideQueriesAreSafe) {
  index.Attach(&scene);
  TGLSprite* nan = Sprite(world, std::numeric_limits<float>::quiet_NaN(), 0);
  TGLSprite* farAway = Sprite(world, 1e30f, 0);
  TGLSprite* here = Sprite(world, 0, 0);
  EXPECT_EQ(Query(-5, -3, 5, 3), (std::vector<const TGLSprite*>{here}));
  EXPECT_EQ(Query(-1e35f, -1e35f, 1e35f, 1e35f), (std::vector<const TGLSprite*>{farAway, here}));
  delete nan;
  EXPECT_EQ(index.Size(), 2u);
}

TEST(SpatialIndexLifetime, SceneDestroyedFirstOrIndexFirst) {
  auto index = std::make_unique<TSpatialIndex>();
  {
    TGLScene scene;
    Sprite(&scene.Objects(), 0, 0);
    index->Attach(&scene);
    EXPECT_EQ(scene.Observer(), index.get());
  }
  EXPECT_EQ(index->Scene(), nullptr);
  EXPECT_EQ(index->Size(), 0u);

  TGLScene scene;
  index->Attach(&scene);
  index.reset();
  EXPECT_EQ(scene.Observer(), nullptr);
  Sprite(&scene.Objects(), 0, 0);  // no observer left to call
}

}  // namespace
