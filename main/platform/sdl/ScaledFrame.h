// The frame drawn at the game's own size in a framebuffer of its own, then
// copied into the window enlarged pixel for pixel (nearest, one blit). Only
// used when the window is scaled: at scale 1 the game draws straight into
// the window.
#pragma once

#include "platform/sdl/GlApi.h"
#include "platform/sdl/WindowScale.h"

namespace platform {

class TScaledFrame {
 public:
  // Needs the GL context current, also for the destructor. Raises
  // platform::Exception when the driver refuses the framebuffer.
  TScaledFrame(int width, int height);
  ~TScaledFrame();
  TScaledFrame(const TScaledFrame&) = delete;
  TScaledFrame& operator=(const TScaledFrame&) = delete;

  // Makes the game-sized framebuffer the target of drawing.
  void Begin();
  GLuint Framebuffer() const { return frameBuffer_; }
  // Copies it into the window's back buffer (`windowWidth` x
  // `windowHeight`) as `placement` says, black around it, and leaves the
  // window's framebuffer bound.
  void Present(const TWindowPlacement& placement, int windowWidth, int windowHeight);

 private:
  int width_, height_;
  GLuint frameBuffer_ = 0, color_ = 0, depth_ = 0;
};

}  // namespace platform
