// A back end without a window, driven by the test: the clock, the keys, the
// mouse and the answers to message boxes are scripted, and what was shown is
// recorded. The whole game runs on it frame by frame.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/Backend.h"
#include "platform/Forms.h"

namespace platform {

class THeadlessBackend : public IPlatformBackend {
 public:
  struct ShownMessage {
    std::string caption;
    std::string text;  // as the game passed it (Windows-1251)
    std::string utf8;  // the same text in UTF-8, for readable assertions
    TMessageKind kind;
  };

  // ---- scripting
  void Advance(double seconds) { clock_ += seconds; }
  void SetKeyDown(int virtualKey, bool down);
  void QueueMouse(TMouseAction action, int x, int y, TMouseButton button = mbLeft);
  void QueueClick(int x, int y);  // down then up at the same point
  void QueueClose();
  // How long each message box stays open before it is dismissed (the clock
  // moves on by this much while it is shown, and the window timers due
  // meanwhile fire at their times).
  double messageBoxSeconds = 0;
  // Called while a box is "open" (after it is recorded and the timers due
  // in its time have fired, before it returns).
  // Mouse events it queues are dropped when the box closes, as the window
  // takes no input while its box is open; close requests wait for the box;
  // key states it sets stay (they are the keyboard's, not the window's).
  std::function<void(const ShownMessage&)> onMessage;
  // When not empty, every font fails to load with this message, as a
  // missing font file makes the real back end fail.
  std::string fontError;

  // Advances the clock by `seconds` and runs one pass of the message loop.
  // Returns false once the program has ended.
  bool RunFrame(double seconds);

  // ---- what happened
  std::vector<ShownMessage> messages;
  int framesRendered = 0;
  bool windowOpen = false;
  int windowLeft = 0, windowTop = 0, windowWidth = 0, windowHeight = 0;
  bool windowBorderless = false;
  // The names of the fonts loaded, in order (failed ones included).
  std::vector<std::string> fontsLoaded;

  // ---- IPlatformBackend
  void OpenWindow(const TForm& form) override;
  void CloseWindow() override { windowOpen = false; }
  double Now() override { return clock_; }
  bool PollEvent(TInputEvent& event) override;
  // The test moves the clock (RunFrame, Advance); waiting must not move it
  // further, or an idle program's timers would fire ahead of the script.
  void WaitEvent(double) override {}
  // The scripted state now: a key set down and up again between two polls is
  // not seen, as on the real keyboard.
  bool IsKeyDown(int virtualKey) override { return keys_.count(virtualKey) != 0; }
  void ShowMessageBox(const std::string& caption, const std::string& text, TMessageKind kind,
                      IModalOwner* owner) override;
  void Render(const TForm&) override { ++framesRendered; }
  void LoadFont(const TGLBitmapFont& font) override;

 private:
  double clock_ = 1000.0;  // any origin; only differences matter
  std::set<int> keys_;
  std::vector<TInputEvent> queue_;
  size_t queueHead_ = 0;
};

}  // namespace platform
