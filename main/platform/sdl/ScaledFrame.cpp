/*
 * Holds a game-sized framebuffer with colour and depth renderbuffers. Begin binds it so a frame
 * can be drawn into it. Present then copies it enlarged into the window's back buffer with one
 * nearest blit, after clearing the window black when the enlarged picture leaves bars. A
 * framebuffer the driver refuses has its objects deleted before the exception, so nothing is left
 * behind.
 */
#include "platform/sdl/ScaledFrame.h"

#include <string>

#include "platform/Errors.h"
#include "platform/sdl/QuadBatch.h"

namespace platform {

TScaledFrame::TScaledFrame(int width, int height) : width_(width), height_(height) {
  glGenFramebuffers(1, &frameBuffer_);
  glGenRenderbuffers(1, &color_);
  glGenRenderbuffers(1, &depth_);
  glBindRenderbuffer(GL_RENDERBUFFER, color_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  // World sprites are depth-tested, as in the window's own framebuffer.
  glBindRenderbuffer(GL_RENDERBUFFER, depth_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
  GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // The window's framebuffer is already bound again here, so a failure leaves drawing aimed at the
  // window.
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    glDeleteFramebuffers(1, &frameBuffer_);
    glDeleteRenderbuffers(1, &color_);
    glDeleteRenderbuffers(1, &depth_);
    throw Exception("cannot draw the enlarged picture (framebuffer status " +
                    std::to_string(status) + ")");
  }
}

TScaledFrame::~TScaledFrame() {
  glDeleteFramebuffers(1, &frameBuffer_);
  glDeleteRenderbuffers(1, &color_);
  glDeleteRenderbuffers(1, &depth_);
}

void TScaledFrame::Begin() { glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer_); }

void TScaledFrame::Present(const TWindowPlacement& placement, int windowWidth, int windowHeight) {
  glBindFramebuffer(GL_READ_FRAMEBUFFER, frameBuffer_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  // Game 320x200 at scale 3 gives a 960x600 rectangle.
  int w = width_ * placement.scale, h = height_ * placement.scale;
  // GL counts rows from the bottom.
  int left = placement.offsetX, bottom = windowHeight - placement.offsetY - h;
  // Bars only show when the blitted rectangle falls short of some window edge.
  if (left > 0 || bottom > 0 || left + w < windowWidth || bottom + h < windowHeight) {
    // The bars around an enlarged frame are black.
    ClearPixels({0, 0, 0, 1}, false);
  }
  HoldDrawingTo(nullptr);
  glBlitFramebuffer(0, 0, width_, height_, left, bottom, left + w, bottom + h, GL_COLOR_BUFFER_BIT,
                    GL_NEAREST);
  // Binding both targets to the window lets later drawing and pixel reads go to it.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

}  // namespace platform
