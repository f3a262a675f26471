// Frame cost of the real renderer under Xvfb for worlds of 100, 10,000 and
// 100,000 sprites. In each, the same 100 sprites (asphalt, grass, lanterns
// and passers-by, overlapping as a street does) fill the camera's screenful;
// the rest continue the street above it, out of view. The pictures have the
// sizes of the game's (tiles 128 x 128, lanterns 256 x 320, passers-by
// 32 x 32), so tiles and lanterns are reduced with mipmaps. Cost should follow
// what is visible, and identical pictures should be one texture each.
//
// Run: DISPLAY=:NN build/bin/bench_render --benchmark_repetitions=10
// --benchmark_report_aggregates_only=true (an X display is needed; the "drawn" counter is the
// number of world sprites drawn per frame)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "game_layout.h"
#include "platform/Forms.h"
#include "platform/Graphics.h"
#include "platform/Scene.h"
#include "platform/sdl/SdlBackend.h"

namespace {

using namespace platform;

// A picture of the given size: a pattern in `base` shades with a key colour
// along the bottom row (made afresh for every object, as each reads its file).
TPicture Picture(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
  std::vector<uint8_t> rgba;
  rgba.reserve(static_cast<size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      bool key = y == height - 1 || (x * 7 + y * 3) % 11 == 0;
      uint8_t shade = static_cast<uint8_t>((x ^ y) & 15);
      if (key)
        rgba.insert(rgba.end(), {255, 0, 255, 255});
      else
        rgba.insert(rgba.end(), {static_cast<uint8_t>(r + shade), static_cast<uint8_t>(g + shade),
                                 static_cast<uint8_t>(b + shade), 255});
    }
  return MakePicture(width, height, std::move(rgba));
}

class StreetForm : public TForm {
 public:
  explicit StreetForm(int sprites) {
    testsupport::LikeMainForm(*this, viewer);
    world = new TGLDummyCube(&scene.Objects());
    camera = new TGLCamera(&scene.Objects());
    SetUpWorldCamera(*camera);
    viewer.Camera = camera;
    RegisterViewer(&viewer);
    // The screenful around the camera (y -13.24 to -6.76) first, then the
    // street above it, out of view.
    int made = Block(-13, sprites);
    for (float y = -5; made < sprites; y += 7) made += Block(y, sprites - made);
  }

  TGLScene scene;
  TGLSceneViewer viewer;
  TGLDummyCube* world;
  TGLCamera* camera;

 private:
  TGLSprite* Scenery(TPicture picture, float x, float y, float w = 1, float h = 1) {
    auto* s = new TGLSprite(world);
    s->Material.Texture.SetPicture(std::move(picture));
    s->Material.Texture.Disabled = false;
    s->Material.Texture.ImageAlpha = tiaBottomRightPointColorTransparent;
    s->Material.Texture.TextureMode = tmReplace;
    s->Material.BlendingMode = bmAlphaTest50;
    s->SetWidth(w);
    s->SetHeight(h);
    s->SetPosition(x, y, 0);
    return s;
  }

  // 100 sprites over 7 rows from y: 70 tiles, 10 lanterns, 20 passers-by.
  int Block(float y0, int limit) {
    int made = 0;
    for (int row = 0; row < 7; ++row)
      for (int col = 0; col < 10 && made < limit; ++col, ++made) {
        bool asphalt = col >= 3 && col <= 6;
        Scenery(asphalt ? Picture(128, 128, 60, 60, 60) : Picture(128, 128, 30, 120, 30),
                col - 4.5f, y0 + row);
      }
    for (int i = 0; i < 10 && made < limit; ++i, ++made)
      Scenery(Picture(256, 320, 200, 180, 60), i % 2 ? 3.0f : -3.0f, y0 + 0.6f * i, 2, 2.5f);
    for (int i = 0; i < 20 && made < limit; ++i, ++made) {
      TGLSprite* citizen = Scenery(Picture(32, 32, 150, 40, 40), -1.5f + 0.17f * i, y0 + 0.31f * i);
      citizen->Material.Texture.ImageAlpha = tiaTopLeftPointColorTransparent;
      citizen->Material.Texture.MagFilter = maNearest;
      citizen->Material.Texture.FilteringQuality = tfAnisotropic;
      citizen->Material.BlendingMode = bmAlphaTest100;
    }
    return made;
  }
};

TSdlBackend* Backend(std::string& error) {
  static std::unique_ptr<TSdlBackend> backend;
  static std::string startError;
  if (!backend && startError.empty()) {
    try {
      backend = std::make_unique<TSdlBackend>();
      StreetForm geometry(0);
      backend->OpenWindow(geometry);
    } catch (const std::exception& e) {
      backend.reset();
      startError = e.what();
    }
  }
  error = startError;
  return backend.get();
}

void BM_RenderStreet(benchmark::State& state) {
  std::string error;
  TSdlBackend* backend = Backend(error);
  if (!backend) {
    state.SkipWithError(("no display: " + error).c_str());
    return;
  }
  static std::map<int, std::unique_ptr<StreetForm>> worlds;
  int sprites = static_cast<int>(state.range(0));
  if (!worlds.count(sprites)) {
    worlds.clear();  // one world alive at a time
    worlds[sprites] = std::make_unique<StreetForm>(sprites);
  }
  StreetForm* form = worlds[sprites].get();
  // Textures built, and those of the previous world swept away.
  for (int i = 0; i < 70; ++i) backend->Render(*form);
  for (auto _ : state) backend->Render(*form);
  const TRenderStats& stats = backend->LastFrameStats();
  state.counters["drawn"] = stats.worldSprites;
  state.counters["draws"] = stats.drawCalls;
  state.counters["textures"] = static_cast<double>(stats.textures);
  state.counters["pictures"] = static_cast<double>(DistinctPictureCount());
}

// Other processes share the two cores with Mesa's threads: with
// --benchmark_repetitions the minimum is the steadiest figure.
BENCHMARK(BM_RenderStreet)
    ->Arg(100)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", [](const std::vector<double>& v) {
      return *std::min_element(v.begin(), v.end());
    });

}  // namespace

BENCHMARK_MAIN();
