/*
 * Builds the scenes and pictures that the render tests share, and keeps one SDL back end for the
 * whole run. RenderForm's constructor hangs the front, world, camera and hud nodes under its
 * scene, and AddSprite and AddHudSprite attach textured sprites to any of them. SetUpTestSuite
 * opens the back end once and records why it could not start; SetUp then fails each test that has
 * no back end.
 */
#include "render_fixture.h"

#include <cstdlib>

#include "game_layout.h"
#include "platform/Errors.h"

namespace rendertest {

using namespace platform;

RenderForm::RenderForm() {
  testsupport::LikeMainForm(*this, viewer);
  Caption = "render test";
  // The colour sits in the top three bytes and alpha 0xFF in the low byte: kBackground {20, 30,
  // 200} gives 0x141EC8FF.
  viewer.BackgroundColor = Hex(kBackground) << 8 | 0xFF;
  front = new TGLDummyCube(&scene.Objects());
  world = new TGLDummyCube(&scene.Objects());
  camera = new TGLCamera(&scene.Objects());
  SetUpWorldCamera(*camera);
  hud = new TGLDummyCube(&scene.Objects());
  viewer.Camera = camera;
  RegisterViewer(&viewer);
}

TGLSprite* RenderForm::AddSprite(TGLBaseSceneObject* parent, const TPicture& picture, float x,
                                 float y, float width, float height, float z) {
  auto* sprite = new TGLSprite(parent);
  sprite->Material.Texture.SetPicture(picture);
  sprite->Material.Texture.Disabled = false;
  sprite->SetWidth(width);
  sprite->SetHeight(height);
  sprite->SetPosition(x, y, z);
  return sprite;
}

TGLHUDSprite* RenderForm::AddHudSprite(TGLBaseSceneObject* parent, const TPicture& picture, float x,
                                       float y, float width, float height) {
  auto* sprite = new TGLHUDSprite(parent);
  sprite->Material.Texture.SetPicture(picture);
  sprite->Material.Texture.Disabled = false;
  sprite->Width = width;
  sprite->Height = height;
  sprite->SetPosition(x, y, 0);
  return sprite;
}

void RenderForm::ToPixel(float worldX, float worldY, int& px, int& py) const {
  TViewRect view = camera->OrthoView(kWidth, kHeight);
  px = static_cast<int>((worldX - view.Left) * view.PixelsPerUnit);
  // Pixel rows count down from the view's top edge, so the world Y is subtracted from Top.
  py = static_cast<int>((view.Top - worldY) * view.PixelsPerUnit);
}

TPicture Solid(int width, int height, Rgb colour) {
  // The width is widened to size_t before the product, so the pixel count is computed in size_t.
  return FromRows(width, height, std::vector<Rgb>(static_cast<size_t>(width) * height, colour));
}

TPicture FromRows(int width, int height, const std::vector<Rgb>& pixels) {
  std::vector<uint8_t> rgba;
  // Each pixel becomes four bytes R, G, B, 255, so the picture starts fully opaque before any
  // colour key.
  for (const Rgb& p : pixels) rgba.insert(rgba.end(), {p.r, p.g, p.b, 255});
  return MakePicture(width, height, std::move(rgba));
}

TPicture ThroughBmp(const testsupport::Bitmap& bitmap) { return DecodeBitmap(bitmap.ToBmp24()); }

bool Near(uint32_t a, uint32_t b, int tolerance) {
  for (int shift : {0, 8, 16}) {
    // Compares the blue, green and red bytes in turn and ignores the top byte: 0x101010 against
    // 0x121010 differs by 2 in red, which is within the default tolerance.
    int d = static_cast<int>(a >> shift & 255) - static_cast<int>(b >> shift & 255);
    if (d > tolerance || d < -tolerance) return false;
  }
  return true;
}

std::unique_ptr<TSdlBackend> RenderTest::backend_;
std::string RenderTest::startError_;

void RenderTest::SetUpTestSuite() {
  // An existing back end is kept, so a window opened by an earlier suite is reused.
  if (backend_) return;
  try {
    backend_ = std::make_unique<TSdlBackend>();
    RenderForm geometry;
    backend_->OpenWindow(geometry);
  } catch (const std::exception& error) {
    // A failed start leaves no back end, and its message is kept for SetUp to report.
    backend_.reset();
    startError_ = error.what();
  }
}

// The window stays open for the next suite: opening one costs more than a test.
void RenderTest::TearDownTestSuite() {}

void RenderTest::SetUp() {
  ASSERT_TRUE(backend_) << "the render tests need a display: " << startError_;
}

}  // namespace rendertest
