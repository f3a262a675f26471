// One GPU texture per distinct picture (the texels themselves: unit/texels_test.cpp).
#include "platform/sdl/TextureCache.h"
#include "render_fixture.h"

namespace rendertest {
namespace {

using namespace platform;

// ---------------------------------------------------------------- sharing

// The same picture file read by many objects is one texture; another alpha
// mode or gamma of it is another; textures go once their pictures are gone.
TEST_F(RenderTest, IdenticalPicturesShareOneTexture) {
  testsupport::Bitmap bitmap(8, 8, {90, 80, 70});
  bitmap.Set(3, 3, {1, 2, 3});
  RenderForm empty;
  // Let a sweep clear out whatever earlier tests left behind.
  for (int i = 0; i < 64; ++i) Frame(empty);
  size_t before = Backend().LastFrameStats().textures;

  auto form = std::make_unique<RenderForm>();
  for (int i = 0; i < 30; ++i)
    form->AddSprite(form->world, ThroughBmp(bitmap), static_cast<float>(i % 9) - 4, -10);
  Frame(*form);
  EXPECT_EQ(Backend().LastFrameStats().textures, before + 1);
  EXPECT_EQ(Backend().LastFrameStats().worldSprites, 30);

  TGLSprite* keyed = form->AddSprite(form->world, ThroughBmp(bitmap), 0, -11);
  keyed->Material.Texture.ImageAlpha = tiaBottomRightPointColorTransparent;
  TGLSprite* dark = form->AddSprite(form->world, ThroughBmp(bitmap), 1, -11);
  dark->Material.Texture.ImageGamma = 0.2f;
  TGLSprite* sharp = form->AddSprite(form->world, ThroughBmp(bitmap), 2, -11);
  sharp->Material.Texture.MagFilter = maNearest;  // filtering is not part of the texture
  Frame(*form);
  EXPECT_EQ(Backend().LastFrameStats().textures, before + 3);

  form.reset();
  for (int i = 0; i < 64; ++i) Frame(empty);
  EXPECT_EQ(Backend().LastFrameStats().textures, before);
}

}  // namespace
}  // namespace rendertest
