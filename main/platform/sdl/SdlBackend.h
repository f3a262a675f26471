// The real back end of the game: an SDL2 window with an OpenGL 3.3 core
// context, SDL's input events and message boxes, and the performance
// counter as the clock.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Backend.h"
#include "platform/sdl/RenderStats.h"

struct SDL_Window;
union SDL_Event;

namespace platform {

class TRenderer;
class TKeyLatch;
class TGLBitmapFont;

// A drawn frame read back: RGBA rows from the top of the window down.
struct TFrame {
  int Width = 0, Height = 0;
  std::vector<uint8_t> Rgba;
  // 0xRRGGBB of the pixel at (x, y), origin top-left.
  uint32_t Pixel(int x, int y) const;
};

class TSdlBackend : public IPlatformBackend {
 public:
  // Starts SDL's video on a real display. Raises platform::Exception when
  // there is none: the program never runs on SDL's invisible drivers.
  TSdlBackend();
  ~TSdlBackend() override;
  TSdlBackend(const TSdlBackend&) = delete;
  TSdlBackend& operator=(const TSdlBackend&) = delete;

  void OpenWindow(const TForm& form) override;
  void CloseWindow() override;
  double Now() override;
  bool PollEvent(TInputEvent& event) override;
  void WaitEvent(double seconds) override;
  // The key's state now; a key pressed since the last pass of the message
  // loop also reads as down until the end of this pass, even if it has
  // already been released (short taps are not lost).
  bool IsKeyDown(int virtualKey) override;
  void ShowMessageBox(const std::string& caption, const std::string& text, TMessageKind kind) override;
  void Render(const TForm& form) override;

  // ---- for tests and benchmarks
  // Draws the form as Render does and returns the picture.
  TFrame CaptureFrame(const TForm& form);
  const TRenderStats& LastFrameStats() const { return stats_; }
  SDL_Window* Window() const { return window_; }
  // The X11 window id of the game window (0 when there is none).
  unsigned long NativeWindowId() const;
  // The font file the renderer uses for a font description ("" if none).
  std::string FontFile(const TGLBitmapFont& font);

 private:
  void Draw(const TForm& form, TFrame* capture);
  bool NextSdlEvent(SDL_Event& event);
  bool Translate(const SDL_Event& event, TInputEvent& out);

  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;  // SDL_GLContext
  std::unique_ptr<TRenderer> renderer_;
  std::unique_ptr<SDL_Event> lookahead_;  // an event WaitEvent took but did not deliver
  std::unique_ptr<TKeyLatch> latch_;
  TRenderStats stats_;
  uint64_t counterStart_ = 0;
  double counterFrequency_ = 1;
  bool renderFailureReported_ = false;
};

}  // namespace platform
