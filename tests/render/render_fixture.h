// Render tests: the real SDL back end drawing small scenes built with the
// platform model, read back pixel by pixel.
//
//   RenderForm   a form like the game's: a borderless window of the main
//                form's size and place, a viewer filling it, and a scene of
//                `front` (group), `world` (group), `Camera` (set up by the
//                game's own SetUpWorldCamera) and `hud` (group).
//   RenderTest   a fixture sharing one TSdlBackend (and its window) among
//                all render tests; Frame(form) draws a form and returns
//                the picture.
//   Pictures     solid and patterned pictures made in memory or written as
//                BMP files and decoded as the game does.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Forms.h"
#include "platform/Graphics.h"
#include "platform/Scene.h"
#include "platform/sdl/SdlBackend.h"
#include "uMain.h"
#include "work_dir.h"

namespace rendertest {

using testsupport::Rgb;

inline constexpr int kWidth = kMainFormWidth, kHeight = kMainFormHeight;
// Background of every RenderForm's viewer.
inline constexpr Rgb kBackground{20, 30, 200};

class RenderForm : public platform::TForm {
 public:
  RenderForm();

  // A world sprite (Z defaults to 0) of the given picture and size in units,
  // texture enabled, all other settings the platform's defaults.
  platform::TGLSprite* AddSprite(platform::TGLBaseSceneObject* parent,
                                 const platform::TPicture& picture, float x, float y,
                                 float width = 1, float height = 1, float z = 0);
  platform::TGLHUDSprite* AddHudSprite(platform::TGLBaseSceneObject* parent,
                                       const platform::TPicture& picture, float x, float y,
                                       float width, float height);
  void AddPanel(platform::TPanel* panel) { RegisterPanel(panel); }

  // The window pixel where a world point appears.
  void ToPixel(float worldX, float worldY, int& px, int& py) const;

  platform::TGLScene scene;
  platform::TGLSceneViewer viewer;
  platform::TGLDummyCube* front;
  platform::TGLDummyCube* world;
  platform::TGLCamera* camera;
  platform::TGLDummyCube* hud;
};

// A picture of one colour.
platform::TPicture Solid(int width, int height, Rgb colour);
// A picture from pixels listed row by row from the top, as displayed.
platform::TPicture FromRows(int width, int height, const std::vector<Rgb>& pixels);
// The same picture written as a 24-bit BMP file and decoded from its bytes,
// as the game's pictures are.
platform::TPicture ThroughBmp(const testsupport::Bitmap& bitmap);

inline uint32_t Hex(Rgb c) {
  return static_cast<uint32_t>(c.r) << 16 | static_cast<uint32_t>(c.g) << 8 | c.b;
}
inline Rgb ToRgb(uint32_t hex) {
  return {static_cast<uint8_t>(hex >> 16), static_cast<uint8_t>(hex >> 8),
          static_cast<uint8_t>(hex)};
}
// Within `tolerance` per channel.
bool Near(uint32_t a, uint32_t b, int tolerance = 2);

class RenderTest : public testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;

  platform::TFrame Frame(const RenderForm& form) { return backend_->CaptureFrame(form); }
  platform::TSdlBackend& Backend() { return *backend_; }

 private:
  static std::unique_ptr<platform::TSdlBackend> backend_;
  static std::string startError_;
};

}  // namespace rendertest
