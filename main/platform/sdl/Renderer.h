// Draws a form with OpenGL 3.3: the viewer's scene through its camera, then
// the panels lying over the viewer.
//
// The scene is walked in child order, skipping hidden subtrees. World sprites
// are drawn with the orthogonal camera and the depth test (less or equal,
// with depth writes), upright whatever their roll; HUD sprites and texts are
// drawn in viewer pixels without the depth test, each at its own place in the
// walk, at its own position (a HUD node's parents do not move it). A node
// whose children are all sprites does not have its children walked: the
// spatial index hands over the ones in view, in creation order, so a frame
// costs what is visible rather than what the level holds.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Forms.h"
#include "platform/sdl/FontAtlas.h"
#include "platform/sdl/QuadBatch.h"
#include "platform/sdl/RenderStats.h"
#include "platform/sdl/SpatialIndex.h"
#include "platform/sdl/TextureCache.h"

namespace platform {

class TRenderer {
 public:
  // Needs the GL context current, also for the destructor.
  TRenderer();
  ~TRenderer();
  TRenderer(const TRenderer&) = delete;
  TRenderer& operator=(const TRenderer&) = delete;

  // Draws the form into the current framebuffer, `width` x `height` pixels.
  void Render(const TForm& form, int width, int height);
  const TRenderStats& Stats() const { return stats_; }
  // The font file used for a font description (loads it if need be); empty
  // when none could be loaded.
  std::string FontFile(const TGLBitmapFont& font);
  // Whether large keyed pictures are drawn as the bands that can show (on by
  // default); for tests and benchmarks that compare with the whole quads.
  void SetTrimming(bool on) { trimming_ = on; }
  // Whether the world's still part is kept as a picture between frames (on
  // by default); for tests and benchmarks that compare with whole frames.
  void SetKeepingStill(bool on) { keepingStill_ = on; }

 private:
  void Walk(const TGLBaseSceneObject& node);
  void AddWorldSprite(const TGLSprite& sprite, const TVector3f& position);
  void AddHudSprite(const TGLHUDSprite& sprite);
  void AddHudText(const TGLHUDText& text);
  void AddPanels(const TForm& form);
  // The draw state, texture, sampler and quad settings of a material shown
  // `pixelsX` x `pixelsY` pixels large on the screen; returns how the
  // texture is sampled.
  TSamplerSettings Describe(const TGLMaterial& material, float pixelsX, float pixelsY, TDrawState& state,
                            GLuint& texture, GLuint& sampler, TQuad& quad);
  // Adds a world quad of an alpha-tested picture as the bands of it that
  // can show: rows and columns whose every filtered sample is wholly
  // transparent would all be discarded by the alpha test anyway.
  void AddTrimmed(const TDrawState& state, GLuint texture, GLuint sampler, const TQuad& quad,
                  const std::vector<TTexelSpan>& spans, int width, int reach);
  TFontAtlas* Font(const TGLBitmapFont& font);

  TTextureCache textures_;
  TQuadBatch batch_;
  TSpatialIndex index_;
  std::map<std::string, std::unique_ptr<TFontAtlas>> fonts_;  // null: could not be loaded
  GLuint glyphSampler_ = 0;
  // Panels are filled through a white texel with their picture's sampler:
  // one drawing program for a panel and its picture, where an untextured
  // fill would make the software renderer compile another before the
  // first frame.
  TPicture white_;
  GLuint panelSampler_ = 0;
  bool hasView_ = false;
  TViewRect view_{};
  TRenderStats stats_;
  unsigned frame_ = 0;
  bool trimming_ = true;
  bool keepingStill_ = true;
  std::vector<int> bandFirst_, bandLast_;
};

}  // namespace platform
