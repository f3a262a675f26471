// Panels over the viewer: bevel and stretched picture.
#include "render_fixture.h"

namespace rendertest {
namespace {

using namespace platform;

constexpr Rgb kTopLeft{200, 0, 0}, kTopRight{0, 200, 0}, kBottomLeft{0, 0, 100}, kBottomRight{200, 200, 0};

// The splash panel's layout: panel at (0, 0) 689 x 449 with a raised
// one-pixel bevel, its image at (1, 1) 687 x 447, stretched.
struct SplashForm : RenderForm {
  SplashForm() {
    testsupport::Bitmap bitmap(2, 2, kTopLeft);
    bitmap.Set(1, 0, kTopRight).Set(0, 1, kBottomLeft).Set(1, 1, kBottomRight);
    panel.Width = 689;
    panel.Height = 449;
    image.Left = image.Top = 1;
    image.Width = 687;
    image.Height = 447;
    image.Stretch = true;
    image.Picture = ThroughBmp(bitmap);
    panel.Image = &image;
    AddPanel(&panel);
    AddHudSprite(hud, Solid(1, 1, {9, 9, 9}), 344, 223, 688, 446);
  }
  TPanel panel;
  TImage image;
};

TEST_F(RenderTest, PanelCoversTheViewerWithItsStretchedPicture) {
  SplashForm form;
  TFrame frame = Frame(form);
  EXPECT_EQ(frame.Pixel(0, 0), 0xFFFFFFu) << "light bevel, top";
  EXPECT_EQ(frame.Pixel(0, 300), 0xFFFFFFu) << "light bevel, left";
  EXPECT_EQ(frame.Pixel(1, 1), Hex(kTopLeft));
  EXPECT_EQ(frame.Pixel(343, 223), Hex(kTopLeft));
  EXPECT_EQ(frame.Pixel(345, 223), Hex(kTopRight));
  EXPECT_EQ(frame.Pixel(600, 100), Hex(kTopRight));
  EXPECT_EQ(frame.Pixel(100, 300), Hex(kBottomLeft));
  EXPECT_EQ(frame.Pixel(687, 445), Hex(kBottomRight));

  form.panel.Visible = false;
  frame = Frame(form);
  EXPECT_EQ(frame.Pixel(100, 100), 0x090909u) << "the scene once the panel is hidden";
}

// A panel smaller than the window shows its bevel on all four sides.
TEST_F(RenderTest, RaisedBevelIsLightTopLeftDarkBottomRight) {
  RenderForm form;
  TPanel panel;
  panel.Left = 100;
  panel.Top = 50;
  panel.Width = 200;
  panel.Height = 100;
  form.AddPanel(&panel);
  TFrame frame = Frame(form);
  uint32_t light = frame.Pixel(150, 50), dark = frame.Pixel(150, 149), face = frame.Pixel(150, 100);
  EXPECT_EQ(frame.Pixel(100, 100), light);
  EXPECT_EQ(frame.Pixel(299, 100), dark);
  EXPECT_GT(light & 255, face & 255);
  EXPECT_LT(dark & 255, face & 255);
  EXPECT_EQ(frame.Pixel(99, 100), Hex(kBackground));
  EXPECT_EQ(frame.Pixel(300, 100), Hex(kBackground));
}

}  // namespace
}  // namespace rendertest
