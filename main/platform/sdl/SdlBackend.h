// The real back end of the game: an SDL2 window with an OpenGL 3.3 core
// context, SDL's input events, the performance counter as the clock, and what
// the window system decides (WindowSystem.h): the physical keyboard and the
// message box (the game's own on X11, the system's on Windows).
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "platform/Backend.h"
#include "platform/sdl/RenderStats.h"
#include "platform/sdl/WindowScale.h"

struct SDL_Window;
union SDL_Event;

namespace platform {

class TRenderer;
class TGLBitmapFont;
class TWindowSystem;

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
  // The physical key's state at this call, whatever window has the focus: a
  // key pressed and released between two polls is not seen.
  bool IsKeyDown(int virtualKey) override;
  // A frame step's polls share one reading of the keyboard.
  void BeginKeyPolls() override;
  void EndKeyPolls() override;
  // The window system's box (WindowSystem.h), owned by the game window,
  // which takes no input while it is open; the input that came before it is still
  // delivered after it. Returns at once once the program has been asked to
  // end.
  void ShowMessageBox(const std::string& caption, const std::string& text, TMessageKind kind,
                      IModalOwner* owner) override;
  void Render(const TForm& form) override;
  void LoadFont(const TGLBitmapFont& font) override;

  // ---- for tests and benchmarks
  // Draws the form as Render does and returns the picture.
  TFrame CaptureFrame(const TForm& form);
  const TRenderStats& LastFrameStats() const { return stats_; }
  // Whether large keyed pictures are drawn as the bands that can show.
  void SetTrimming(bool on);
  // Whether the world's still part is kept as a picture between frames.
  void SetKeepingStill(bool on);
  SDL_Window* Window() const { return window_; }
  // The window system's id of the game window (an X11 window id, a HWND; 0
  // when there is none).
  uintptr_t NativeWindowId() const;
  // The font file the renderer uses for a font description ("" if none).
  std::string FontFile(const TGLBitmapFont& font);
  // Where the window is and how the game's picture is enlarged in it.
  const TWindowPlacement& Placement() const { return placement_; }

 private:
  void Draw(const TForm& form, TFrame* capture);
  bool NextSdlEvent(SDL_Event& event);
  bool Translate(const SDL_Event& event, TInputEvent& out);
  // Reads every event the window system has made so far into SDL's queue.
  void Gather();

  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;  // SDL_GLContext
  std::unique_ptr<TRenderer> renderer_;
  // Events taken off SDL's queue but not delivered yet: the one WaitEvent
  // woke for, those that came before a message box.
  std::list<SDL_Event> pending_;
  TWindowPlacement placement_;
  std::unique_ptr<TWindowSystem> system_;  // while the window is open
  TRenderStats stats_;
  uint64_t counterStart_ = 0;
  double counterFrequency_ = 1;
  bool renderFailureReported_ = false;
};

}  // namespace platform
