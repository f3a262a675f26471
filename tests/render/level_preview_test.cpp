// The level preview against the game's own renderer: a small level built by
// the game's loader, drawn once by the real renderer in the game's window
// and once by the preview over the same area, must give the same picture.
#include <filesystem>
#include <iostream>
#include <ostream>
#include <string>

#include "LevelCheck.h"
#include "LevelPreview.h"
#include "render_fixture.h"
#include "uGameObjectList.h"
#include "uMain.h"

namespace rendertest {
namespace {

using namespace platform;

// Tiles of three kinds, grass, lanterns over them (keyed, 2 x 2.5, one off
// the grid), passers-by enlarged from 32 pixels, one straddling the edge of
// the window, and an element the game skips.
const char kLevel[] =
    "<ASFALT>\nPosX= \"-1.50\"\nPosY= \"-10.00\"\nType= \"2\"\n</ASFALT>\n"
    "<ASFALT>\nPosX= \"-0.50\"\nPosY= \"-10.00\"\nType= \"3\"\n</ASFALT>\n"
    "<ASFALT>\nPosX= \"-0.50\"\nPosY= \"-9.00\"\nType= \"7\"\n</ASFALT>\n"
    "<GRASS>\nPosX= \"0.50\"\nPosY= \"-10.00\"\n</GRASS>\n"
    "<GRASS>\nPosX= \"1.50\"\nPosY= \"-11.00\"\n</GRASS>\n"
    "<TREE>\nPosX= \"0\"\n</TREE>\n"
    "<LIGHT>\nPosX= \"-3.00\"\nPosY= \"-9.50\"\n</LIGHT>\n"
    "<CITIZEN>\nPosX= \"0.50\"\nPosY= \"-9.60\"\n</CITIZEN>\n"
    "<CITIZEN>\nPosX= \"2.30\"\nPosY= \"-11.20\"\n</CITIZEN>\n"
    "<ASFALT>\nPosX= \"3.50\"\nPosY= \"-8.00\"\nType= \"1\"\n</ASFALT>\n"
    "<LIGHT>\nPosX= \"3.20\"\nPosY= \"-8.30\"\n</LIGHT>\n"
    "<CITIZEN>\nPosX= \"4.80\"\nPosY= \"-12.00\"\n</CITIZEN>\n";

class LevelPreviewTest : public RenderTest {
 protected:
  LevelPreviewTest() {
    std::filesystem::create_directory_symlink(ASSETS_DIR "/Image", dir_.Path() + "/Image");
  }
  testsupport::TempWorkDir dir_;
};

struct Difference {
  int far = 0;  // pixels off by more than a filter's rounding
  double mean = 0;
};

Difference Compare(const TFrame& frame, const leveltools::TImage& preview) {
  Difference d;
  long long sum = 0;
  for (int y = 0; y < frame.Height; ++y)
    for (int x = 0; x < frame.Width; ++x) {
      const uint32_t game = frame.Pixel(x, y);
      const uint8_t* p = preview.At(x, y);
      const int dr = std::abs(int(game >> 16 & 255) - p[0]),
                dg = std::abs(int(game >> 8 & 255) - p[1]), db = std::abs(int(game & 255) - p[2]);
      const int worst = std::max({dr, dg, db});
      sum += dr + dg + db;
      if (worst > 24) ++d.far;
    }
  d.mean = double(sum) / (3.0 * frame.Width * frame.Height);
  return d;
}

TEST_F(LevelPreviewTest, PreviewShowsWhatTheGameShows) {
  leveltools::TLevelWorld world;
  TmainForm& form = world.Form();
  form.inGameUI->SetVisible(false);  // the score text is no part of the level
  TGameObjectList objects;
  ASSERT_EQ(leveltools::LoadLevelObjects(kLevel, objects), "");
  ASSERT_EQ(objects.Count(), 11);

  const TFrame frame = Backend().CaptureFrame(form);
  ASSERT_EQ(frame.Width, kWidth);
  ASSERT_EQ(frame.Height, kHeight);
  const TViewRect view = form.Camera->OrthoView(kWidth, kHeight);
  leveltools::TPreviewArea area;
  area.left = view.Left;
  area.top = view.Top;
  area.scale = view.PixelsPerUnit;
  area.width = kWidth;
  area.height = kHeight;
  const leveltools::TImage preview =
      leveltools::DrawWorld(*form.world, form.Viewer.BackgroundColor, area);

  const Difference d = Compare(frame, preview);
  std::cout << "pixels far off: " << d.far << ", mean difference " << d.mean << "\n";
  // Filters round a little differently on the GPU (a few dozen pixels at
  // keyed edges); a misplaced, unkeyed, flipped, misordered or wrongly
  // filtered sprite differs over hundreds or thousands.
  EXPECT_LT(d.far, 300) << "mean difference " << d.mean;
  EXPECT_LT(d.mean, 0.5) << "pixels far off: " << d.far;

  // And the picture is the level, not an empty background both agree on.
  int px, py;
  const auto at = [&](float x, float y) {
    px = static_cast<int>((x - area.left) * area.scale);
    py = static_cast<int>((area.top - y) * area.scale);
    const uint8_t* p = preview.At(px, py);
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  };
  EXPECT_NE(at(-1.5f, -10.2f), at(0.5f, -10.2f)) << "asphalt and grass";
  EXPECT_EQ(at(4.5f, -6.9f), 0xF0F0F0u) << "background above the tiles";
  const uint32_t asphalt = at(-1.5f, -10.2f);
  EXPECT_EQ(asphalt, frame.Pixel(px, py));
}

// The same level at the preview's own scale covers every object and marks the
// start and the end.
TEST_F(LevelPreviewTest, WholeLevelAreaHoldsEveryObjectAndTheMarks) {
  leveltools::TLevelWorld world;
  TGameObjectList objects;
  ASSERT_EQ(leveltools::LoadLevelObjects(kLevel, objects), "");
  const leveltools::TPreviewArea area = leveltools::LevelArea(*world.Form().world, 32);
  EXPECT_DOUBLE_EQ(area.left, -4.0) << "the lantern at X -3 is 2 wide";
  EXPECT_DOUBLE_EQ(area.top, leveltools::kEndY + 0.5);
  EXPECT_EQ(area.width, static_cast<int>((5.3 - -4.0) * 32 + 0.999));
  EXPECT_EQ(area.height, static_cast<int>((7.5 - -12.5) * 32));
  leveltools::TImage image =
      leveltools::DrawWorld(*world.Form().world, world.Form().Viewer.BackgroundColor, area);
  leveltools::DrawMarks(image, area);
  const auto pixel = [&](double x, double y) {
    const uint8_t* p =
        image.At(static_cast<int>((x - area.left) * 32), static_cast<int>((area.top - y) * 32));
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  };
  EXPECT_EQ(pixel(leveltools::kStartX, leveltools::kStartY), 0xFF00FFu) << "start mark";
  EXPECT_EQ(pixel(-3.9, leveltools::kEndY), 0xFF0000u) << "end line";
}

}  // namespace
}  // namespace rendertest
