#include "platform/sdl/SdlBackend.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/Classes.h"
#include "platform/Errors.h"
#include "platform/Forms.h"
#include "platform/ProcessSetup.h"
#include "platform/sdl/GlApi.h"
#include "platform/sdl/Renderer.h"
#include "platform/sdl/WindowSystem.h"

namespace platform {

namespace {

TMouseButton ButtonOf(uint8_t sdlButton) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT:
      return mbLeft;
    case SDL_BUTTON_RIGHT:
      return mbRight;
    default:
      return mbMiddle;  // middle and the extra buttons
  }
}

}  // namespace

uint32_t TFrame::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= Width || y >= Height) return 0;
  const uint8_t* p = &Rgba[(static_cast<size_t>(y) * Width + x) * 4];
  return static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
}

TSdlBackend::TSdlBackend() {
  TuneHeap();
  ChooseVideoDriver();
  // Under a window manager the first click on the window is a click too.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    throw Exception(std::string("no display to open the window on (") + SDL_GetError() + ")");
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) {
    std::string name = driver ? driver : "none";
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    throw Exception("no display to open the window on (SDL offers only its invisible \"" + name +
                    "\" driver)");
  }
  counterStart_ = SDL_GetPerformanceCounter();
  counterFrequency_ = static_cast<double>(SDL_GetPerformanceFrequency());
}

TSdlBackend::~TSdlBackend() {
  CloseWindow();
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void TSdlBackend::OpenWindow(const TForm& form) {
  CloseWindow();
  // A closed window is a close request of its own (SDL_WINDOWEVENT_CLOSE);
  // SDL_QUIT then only means the program is asked to end (a signal), to
  // which a message box gives way.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  const gl::TProfile& profile = gl::Profile();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, profile.major);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, profile.minor);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, profile.sdlProfileMask);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN;
  if (form.BorderStyle == bsNone) flags |= SDL_WINDOW_BORDERLESS;
  if (form.BorderStyle == bsSizeable) flags |= SDL_WINDOW_RESIZABLE;
  SDL_Rect screen{0, 0, 0, 0};
  SDL_GetDisplayBounds(0, &screen);
  placement_ = PlaceWindow(ScaleChoiceFromEnvironment(), form.Left, form.Top, form.ClientWidth,
                           form.ClientHeight, {screen.x, screen.y, screen.w, screen.h});
  // The enlarged picture keeps its size: the window is not resizable.
  if (placement_.Scaled()) flags &= ~static_cast<Uint32>(SDL_WINDOW_RESIZABLE);
  // The desktop's own resolution: no mode change.
  if (placement_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS;
  const TScreenRect& place = placement_.window;
  window_ = SDL_CreateWindow(AnsiToUtf8(form.Caption).c_str(), place.x, place.y, place.width,
                             place.height, flags);
  if (!window_) throw Exception(std::string("cannot open the window: ") + SDL_GetError());
  context_ = SDL_GL_CreateContext(window_);
  if (!context_) {
    std::string error = SDL_GetError();
    CloseWindow();
    throw Exception("cannot draw with OpenGL " + std::to_string(profile.major) + "." +
                    std::to_string(profile.minor) + ": " + error);
  }
  SDL_GL_MakeCurrent(window_, context_);
  SDL_GL_SetSwapInterval(0);  // frames are paced by the game, not the display
  try {
    gl::LoadFunctions();
    system_ = std::make_unique<TWindowSystem>(window_, placement_);
    renderer_ = std::make_unique<TRenderer>(placement_);
  } catch (...) {
    CloseWindow();
    throw;
  }
}

void TSdlBackend::CloseWindow() {
  if (context_) {
    SDL_GL_MakeCurrent(window_, context_);
    renderer_.reset();
    SDL_GL_DeleteContext(context_);
    context_ = nullptr;
  }
  system_.reset();
  if (window_) SDL_DestroyWindow(window_);
  window_ = nullptr;
}

double TSdlBackend::Now() {
  return static_cast<double>(SDL_GetPerformanceCounter() - counterStart_) / counterFrequency_;
}

bool TSdlBackend::NextSdlEvent(SDL_Event& event) {
  if (!pending_.empty()) {
    event = pending_.front();
    pending_.pop_front();
    return true;
  }
  return SDL_PollEvent(&event) == 1;
}

void TSdlBackend::Gather() {
  if (system_)
    system_->Gather();
  else
    SDL_PumpEvents();
}

bool TSdlBackend::Translate(const SDL_Event& e, TInputEvent& out) {
  switch (e.type) {
    case SDL_QUIT:
      out.type = TInputEvent::CloseRequest;
      return true;
    case SDL_WINDOWEVENT:
      if (e.window.event != SDL_WINDOWEVENT_CLOSE) return false;
      out.type = TInputEvent::CloseRequest;
      return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      out.type = TInputEvent::Mouse;
      out.action = e.type == SDL_MOUSEBUTTONDOWN ? TMouseAction::Down : TMouseAction::Up;
      out.button = ButtonOf(e.button.button);
      WindowToGame(placement_, e.button.x, e.button.y, out.x, out.y);
      return true;
    case SDL_MOUSEMOTION:
      out.type = TInputEvent::Mouse;
      out.action = TMouseAction::Move;
      out.button = mbLeft;
      WindowToGame(placement_, e.motion.x, e.motion.y, out.x, out.y);
      return true;
    default:
      return false;
  }
}

bool TSdlBackend::PollEvent(TInputEvent& event) {
  SDL_Event e;
  while (NextSdlEvent(e)) {
    TInputEvent translated;
    if (Translate(e, translated)) {
      event = translated;
      return true;
    }
  }
  return false;
}

void TSdlBackend::WaitEvent(double seconds) {
  if (!pending_.empty() || !(seconds > 0)) return;
  int ms = static_cast<int>(std::ceil(std::min(seconds, 3600.0) * 1000));
  SDL_Event e;
  // Keep what arrived for the next PollEvent rather than losing it.
  const bool arrived = system_ ? system_->WaitEvent(e, ms) : SDL_WaitEventTimeout(&e, ms) == 1;
  if (arrived) pending_.push_back(e);
}

bool TSdlBackend::IsKeyDown(int virtualKey) { return system_ && system_->IsKeyDown(virtualKey); }

void TSdlBackend::BeginKeyPolls() {
  if (system_) system_->BeginKeyPolls();
}

void TSdlBackend::EndKeyPolls() {
  if (system_) system_->EndKeyPolls();
}

void TSdlBackend::ShowMessageBox(const std::string& caption, const std::string& text,
                                 TMessageKind kind, IModalOwner* owner) {
  // What reached the window before the box is delivered after it, in order.
  Gather();
  SDL_Event e;
  while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1)
    pending_.push_back(e);
  // The program has been asked to end: no box holds it up any longer.
  if (std::any_of(pending_.begin(), pending_.end(),
                  [](const SDL_Event& p) { return p.type == SDL_QUIT; }))
    return;
  std::list<SDL_Event> after;
  try {
    if (!system_) throw Exception("no window to own the box");
    system_->RunMessageBox(caption, text, kind, owner, after);
  } catch (const std::exception& error) {
    // No box could be shown: the message must not be lost.
    std::fprintf(stderr, "%s: %s\n(message box failed: %s)\n", AnsiToUtf8(caption).c_str(),
                 AnsiToUtf8(text).c_str(), error.what());
  }
  // The box's loop took the window's input while it was open; what the
  // server still holds from then (the closing key's release, say) is not
  // the window's either. Its close requests and the request to end stay.
  Gather();
  if (system_) system_->ForgetKeys();
  SDL_FlushEvents(SDL_KEYDOWN, SDL_TEXTINPUT);
  SDL_FlushEvents(SDL_MOUSEMOTION, SDL_MOUSEWHEEL);
  pending_.splice(pending_.end(), after);
}

void TSdlBackend::Render(const TForm& form) { Draw(form, nullptr); }

TFrame TSdlBackend::CaptureFrame(const TForm& form) {
  TFrame frame;
  Draw(form, &frame);
  return frame;
}

void TSdlBackend::Draw(const TForm& form, TFrame* capture) {
  if (!window_ || !renderer_) return;
  SDL_GL_MakeCurrent(window_, context_);
  int width = 0, height = 0;
  SDL_GL_GetDrawableSize(window_, &width, &height);
  // A desktop may give the fullscreen window another size than the screen
  // had: the picture is centred on the window it got.
  if (placement_.fullscreen &&
      (width != placement_.window.width || height != placement_.window.height)) {
    placement_ = PlaceWindow({true, 1}, 0, 0, placement_.gameWidth, placement_.gameHeight,
                             {placement_.window.x, placement_.window.y, width, height});
  }
  try {
    renderer_->Render(form, placement_, width, height);
    stats_ = renderer_->Stats();
  } catch (const std::exception& error) {
    // Drawing runs outside the game's handlers: report, keep going.
    if (!renderFailureReported_) std::fprintf(stderr, "main: drawing failed: %s\n", error.what());
    renderFailureReported_ = true;
  }
  if (placement_.Scaled())
    glBindFramebuffer(GL_FRAMEBUFFER, 0);  // also when drawing failed half-way
  // What the window system paints over the game (the browser's message box).
  if (system_) system_->DrawOver(width, height);
  if (capture) {
    capture->Width = width;
    capture->Height = height;
    std::vector<uint8_t> bottomUp(static_cast<size_t>(width) * height * 4);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    capture->Rgba.resize(bottomUp.size());
    size_t row = static_cast<size_t>(width) * 4;
    for (int y = 0; y < height; ++y)
      std::memcpy(&capture->Rgba[static_cast<size_t>(y) * row],
                  &bottomUp[static_cast<size_t>(height - 1 - y) * row], row);
  }
  SDL_GL_SwapWindow(window_);
  if (system_) system_->Presented();
}

void TSdlBackend::SetTrimming(bool on) {
  if (renderer_) renderer_->SetTrimming(on);
}

void TSdlBackend::SetKeepingStill(bool on) {
  if (renderer_) renderer_->SetKeepingStill(on);
}

uintptr_t TSdlBackend::NativeWindowId() const { return system_ ? system_->NativeWindowId() : 0; }

void TSdlBackend::LoadFont(const TGLBitmapFont& font) {
  if (!window_ || !renderer_)
    throw Exception("no window to draw the font \"" + font.FontName + "\" in");
  SDL_GL_MakeCurrent(window_, context_);
  renderer_->LoadFont(font);
}

std::string TSdlBackend::FontFile(const TGLBitmapFont& font) {
  if (!window_ || !renderer_) return {};
  SDL_GL_MakeCurrent(window_, context_);
  return renderer_->FontFile(font);
}

}  // namespace platform
