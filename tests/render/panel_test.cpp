// Panels over the viewer: bevel and stretched picture.
#include "render_fixture.h"

namespace rendertest {
namespace {

using namespace platform;

constexpr Rgb kTopLeft{200, 0, 0}, kTopRight{0, 200, 0}, kBottomLeft{0, 0, 100},
    kBottomRight{200, 200, 0};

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
  // The system's colours exactly: highlight, shadow and button face.
  EXPECT_EQ(light, 0xFFFFFFu);
  EXPECT_EQ(dark, 0xA0A0A0u);
  EXPECT_EQ(face, 0xF0F0F0u);
  EXPECT_EQ(frame.Pixel(99, 100), Hex(kBackground));
  EXPECT_EQ(frame.Pixel(300, 100), Hex(kBackground));
}

// The first frame after the window opens leaves out a scene that a panel
// hides wholly, so that the splash is on the screen sooner; from the second
// frame on the scene is drawn under the panel again (its pictures are made
// while the splash shows, not when it goes). A panel that leaves part of the
// viewer free never holds the scene back.
TEST_F(RenderTest, FirstFrameLeavesOutOnlyASceneHiddenWhollyByAPanel) {
  struct Case {
    const char* name;
    int panelWidth, panelHeight;
    bool covers;
    int freeX, freeY;  // a pixel of the viewer the panel leaves free
  };
  for (const Case& c : {Case{"the splash's panel", 689, 449, true, 0, 0},
                        Case{"a panel short of the bottom", 689, 400, false, 344, 440},
                        Case{"a panel short of the right", 600, 449, false, 650, 223}}) {
    SCOPED_TRACE(c.name);
    SplashForm form;
    form.panel.Width = c.panelWidth;
    form.panel.Height = c.panelHeight;
    form.image.Width = c.panelWidth - 2;
    form.image.Height = c.panelHeight - 2;
    form.AddSprite(form.world, Solid(4, 4, {0, 120, 0}), 0, -10);
    // A new window: its renderer starts from its first frame.
    Backend().OpenWindow(form);
    const TFrame first = Frame(form);
    const TRenderStats firstStats = Backend().LastFrameStats();
    const TFrame second = Frame(form);
    const TRenderStats secondStats = Backend().LastFrameStats();

    EXPECT_EQ(secondStats.worldSprites, 1);
    EXPECT_EQ(firstStats.worldSprites, c.covers ? 0 : 1);
    // The world sprite's and the HUD sprite's textures.
    EXPECT_EQ(secondStats.textures, firstStats.textures + (c.covers ? 2 : 0));
    EXPECT_EQ(first.Rgba, second.Rgba) << "the same picture in both frames";
    if (c.covers) {
      EXPECT_EQ(first.Pixel(345, 223), Hex(kTopRight)) << "the splash";
    } else {
      EXPECT_EQ(first.Pixel(c.freeX, c.freeY), 0x090909u)
          << "the scene where the panel leaves the viewer free";
    }

    form.panel.Visible = false;
    EXPECT_EQ(Frame(form).Pixel(100, 100), 0x090909u) << "the scene once the panel is hidden";
  }
  RenderForm geometry;
  Backend().OpenWindow(geometry);
}

}  // namespace
}  // namespace rendertest
