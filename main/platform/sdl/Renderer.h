// Draws a form with OpenGL 3.3: the viewer's scene through its camera, then
// the panels lying over the viewer. A frame is planned first (the frame
// plan), then drawn in passes:
//
// 1. The world: the frame cleared to its background and the world drawn
//    whole, or, when its camera holds still, the kept picture of its still
//    part copied in and each moving rectangle drawn again (the still world).
// 2. HUD and panels, over it.
// 3. When the window is scaled, the frame, drawn at the game's size, is
//    presented enlarged into the window (the scaled frame).
//
// The renderer owns the plan, the drawing, the still world and the scaled
// frame, and hands each the framebuffer to draw into. It alone clears the
// frame to its background (the still world clears only the rectangles it
// draws again, through the same routine), and the plan alone sets the
// depths the world is drawn with.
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
#include "platform/FramePlan.h"
#include "platform/sdl/FontAtlas.h"
#include "platform/sdl/QuadBatch.h"
#include "platform/sdl/RenderStats.h"
#include "platform/sdl/ScaledFrame.h"
#include "platform/sdl/SpatialIndex.h"
#include "platform/sdl/StillWorld.h"
#include "platform/sdl/TextureCache.h"
#include "platform/sdl/WindowScale.h"

namespace platform {

class TRenderer {
 public:
  // Needs the GL context current, also for the destructor. A scaled
  // `placement` gets a framebuffer of the game's size (raises
  // platform::Exception when the driver refuses it).
  explicit TRenderer(const TWindowPlacement& placement);
  ~TRenderer();
  TRenderer(const TRenderer&) = delete;
  TRenderer& operator=(const TRenderer&) = delete;

  // Draws the form into the window's back buffer, `windowWidth` x
  // `windowHeight` pixels, as `placement` places the game's picture in it.
  void Render(const TForm& form, const TWindowPlacement& placement, int windowWidth,
              int windowHeight);
  const TRenderStats& Stats() const { return stats_; }
  // Makes the font's glyphs now; raises platform::Exception naming the file
  // (or the font) when it cannot be loaded. Its texts are then not drawn,
  // and no second attempt is made when they would be.
  void LoadFont(const TGLBitmapFont& font);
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
  // Where this frame is drawn: `framebuffer`, `width` x `height` pixels.
  struct Target {
    GLuint framebuffer;
    int width, height;
  };
  // What the frame shows behind the world and around the viewer.
  struct Frame {
    bool viewerShown = false, viewerCoversWindow = false;
    int vx = 0, vy = 0, vw = 0, vh = 0;  // the viewer's rectangle, rows from the top
    float background[4] = {};            // the viewer's background colour
  };
  // The first frame is to be on the screen as soon as it can; the second
  // readies, under the splash, what later frames need.
  enum class TWarmUp : uint8_t { FirstFrame, SecondFrame, Done };

  // The passes of a frame.
  void Plan(const TForm& form, const Target& target, bool firstFrame);
  void WarmUp(const Target& target);
  void DrawWorld(const Target& target);
  void DrawHudAndPanels();
  // The form's face, then the viewer's background over its rectangle.
  void ClearBackground(const Target& target);

  void Walk(const TGLBaseSceneObject& node);
  void AddWorldSprite(const TGLSprite& sprite, const TVector3f& position);
  void AddHudSprite(const TGLHUDSprite& sprite);
  void AddHudText(const TGLHUDText& text);
  void AddPanels(const TForm& form);
  // The draw state, texture, sampler and quad settings of a material shown
  // `pixelsX` x `pixelsY` pixels large on the screen; returns how the
  // texture is sampled.
  TSamplerSettings Describe(const TGLMaterial& material, float pixelsX, float pixelsY,
                            TDrawState& state, GLuint& texture, GLuint& sampler, TQuad& quad);
  // Adds a world quad of an alpha-tested picture as the bands of it that
  // can show: rows and columns whose every filtered sample is wholly
  // transparent would all be discarded by the alpha test anyway.
  void AddTrimmed(const TDrawState& state, GLuint texture, GLuint sampler, const TQuad& quad,
                  const std::vector<TTexelSpan>& spans, int width, int reach);
  TFontAtlas* Font(const TGLBitmapFont& font);

  TTextureCache textures_;
  TFramePlan plan_;
  TQuadBatch batch_;
  TStillWorld still_;
  std::unique_ptr<TScaledFrame> scaled_;  // only when the window is scaled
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
  Frame frame_;
  TRenderStats stats_;
  TWarmUp warmUp_ = TWarmUp::FirstFrame;
  unsigned framesDrawn_ = 0;
  bool trimming_ = true;
  bool keepingStill_ = true;
  std::vector<int> bandFirst_, bandLast_;
};

}  // namespace platform
