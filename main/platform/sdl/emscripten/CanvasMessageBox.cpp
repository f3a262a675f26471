#include "platform/sdl/emscripten/CanvasMessageBox.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/sdl/GlApi.h"
#include "platform/sdl/emscripten/PageLink.h"

namespace platform {

namespace {

// The box looks at its input and its timers at least this often.
constexpr double kLongestWait = 0.05;

}  // namespace

TCanvasMessageBox::TCanvasMessageBox(TMessageBoxPainter& painter, const std::string& caption,
                                     const std::string& text, TMessageKind kind, int width,
                                     int height)
    : painter_(painter) {
  layout_ = painter_.Layout(caption, text, kind, width, height);
  place_ = {std::max(0, (width - layout_.width) / 2), std::max(0, (height - layout_.height) / 2),
            layout_.width, layout_.height};
  glGenTextures(1, &texture_);
  glGenFramebuffers(1, &framebuffer_);
}

TCanvasMessageBox::~TCanvasMessageBox() {
  glDeleteFramebuffers(1, &framebuffer_);
  glDeleteTextures(1, &texture_);
}

void TCanvasMessageBox::DrawOver(int /*width*/, int height) {
  const TButtonLook look =
      (mouseDown_ && mouseInside_) || keys_.AnyDown() ? TButtonLook::Pressed : TButtonLook::Normal;
  if (pixels_.argb.empty() || look != look_) {
    pixels_ = painter_.Paint(layout_, look);
    look_ = look;
    uploaded_ = false;
  }
  glBindTexture(GL_TEXTURE_2D, texture_);
  if (!uploaded_) {
    // 0xAARRGGBB words to R, G, B, A bytes: ES has no BGRA upload.
    std::vector<uint8_t> rgba(pixels_.argb.size() * 4);
    for (size_t i = 0; i < pixels_.argb.size(); ++i) {
      const uint32_t p = pixels_.argb[i];
      rgba[i * 4 + 0] = static_cast<uint8_t>(p >> 16);
      rgba[i * 4 + 1] = static_cast<uint8_t>(p >> 8);
      rgba[i * 4 + 2] = static_cast<uint8_t>(p);
      rgba[i * 4 + 3] = 255;
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, pixels_.width, pixels_.height, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, rgba.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
    uploaded_ = true;
  }
  // Copied, not drawn: no program of its own. The box's first row is its
  // top, which in GL's rows from the bottom lies highest.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glDisable(GL_SCISSOR_TEST);
  const int top = height - place_.y;
  glBlitFramebuffer(0, 0, pixels_.width, pixels_.height, place_.x, top, place_.x + pixels_.width,
                    top - pixels_.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void TCanvasMessageBox::Handle(const SDL_Event& e, std::list<SDL_Event>& after) {
  switch (e.type) {
    case SDL_QUIT:
      // The page goes: the box gives way, and the game hears of it next.
      after.push_back(e);
      answered_ = true;
      return;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) after.push_back(e);
      return;
    case SDL_KEYDOWN:
      keys_.Down(e.key.keysym.scancode, e.key.repeat != 0);
      dirty_ = true;
      return;
    case SDL_KEYUP:
      if (keys_.Up(e.key.keysym.scancode)) answered_ = true;
      dirty_ = true;
      return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.button != SDL_BUTTON_LEFT) return;
      const TBoxRect& b = layout_.button;
      mouseInside_ = b.Contains(e.button.x - place_.x, e.button.y - place_.y);
      if (e.type == SDL_MOUSEBUTTONDOWN) {
        mouseDown_ = mouseInside_;
      } else {
        if (mouseDown_ && mouseInside_) answered_ = true;
        mouseDown_ = false;
      }
      dirty_ = true;
      return;
    }
    case SDL_MOUSEMOTION:
      if (mouseInside_ != layout_.button.Contains(e.motion.x - place_.x, e.motion.y - place_.y)) {
        mouseInside_ = !mouseInside_;
        dirty_ = true;
      }
      return;
    default:
      return;  // the game's input: it is disabled while the box is open
  }
}

void TCanvasMessageBox::Run(IModalOwner* modalOwner, std::list<SDL_Event>& after) {
  constexpr double kNever = std::numeric_limits<double>::infinity();
  // The first picture: the game as it stands, the box over it.
  double wait = modalOwner ? modalOwner->ModalIdle(true) : kNever;
  if (!modalOwner) Repaint(nullptr);
  dirty_ = false;
  while (!answered_) {
    const int ms = static_cast<int>(std::ceil(std::clamp(wait, 0.0, kLongestWait) * 1000));
    PausePage(std::max(ms, 1));
    SDL_PumpEvents();
    if (EndRequested()) {
      SDL_Event quit{};
      quit.type = SDL_QUIT;
      SDL_PushEvent(&quit);
    }
    SDL_Event e;
    while (!answered_ && SDL_PollEvent(&e) == 1) Handle(e, after);
    if (answered_) break;
    if (modalOwner) {
      wait = modalOwner->ModalIdle(dirty_);
    } else if (dirty_) {
      Repaint(nullptr);
    }
    dirty_ = false;
  }
}

void TCanvasMessageBox::Repaint(IModalOwner* /*modalOwner*/) {
  // Without an owner there is no game picture under the box: the page's
  // background colour stands in for it.
  SDL_Window* window = SDL_GL_GetCurrentWindow();
  if (!window) return;
  int width = 0, height = 0;
  SDL_GL_GetDrawableSize(window, &width, &height);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDisable(GL_SCISSOR_TEST);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  DrawOver(width, height);
  SDL_GL_SwapWindow(window);
}

}  // namespace platform
