// The form library: the application object and its message loop, a form
// with its components (scene viewer, panel with a picture, window timers, the
// frame clock), modal message boxes, the standard error box, key polling.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Backend.h"
#include "platform/Classes.h"
#include "platform/Graphics.h"
#include "platform/Scene.h"

namespace platform {

class TForm;

// A rectangle of the form's client area.
class TControl {
 public:
  int Left = 0, Top = 0, Width = 0, Height = 0;
  bool Visible = true;
  bool Contains(int x, int y) const {
    return x >= Left && x < Left + Width && y >= Top && y < Top + Height;
  }
};

enum TBevelCut { bvNone, bvLowered, bvRaised };

// A picture in a panel, optionally stretched over its whole area.
class TImage : public TControl {
 public:
  TPicture Picture;
  bool Stretch = false;
};

// A panel lying over the viewer. While visible it takes the mouse input in
// its area, so the viewer gets none there.
class TPanel : public TControl {
 public:
  std::string Caption;
  TBevelCut BevelOuter = bvRaised;
  int BevelWidth = 1;
  TImage* Image = nullptr;  // the panel's picture, if any
};

// A window timer: calls OnTimer every Interval milliseconds while enabled.
class TTimer {
 public:
  int Interval = 1000;
  TNotifyEvent OnTimer;
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);

 private:
  friend class TApplication;
  bool enabled_ = true;
  bool scheduled_ = false;  // due time set since (re)enabling
  double due_ = 0;
};

enum TGLCadencerMode { cmManual, cmASAP, cmApplicationIdle };
enum TGLCadencerTimeReference { cmRTC, cmPerformanceCounter, cmExternal };

// The frame clock: one tick per pass of the message loop while enabled,
// handing OnProgress the seconds since the previous tick.
class TGLCadencer {
 public:
  TGLScene* Scene = nullptr;
  TGLCadencerMode Mode = cmASAP;
  TGLCadencerTimeReference TimeReference = cmPerformanceCounter;
  TMethod<void(double deltaTime, double newTime)> OnProgress;

  bool Enabled() const { return enabled_; }
  // Switching the clock on starts timing afresh: the first tick after it
  // measures from that moment.
  void SetEnabled(bool enabled);

 private:
  friend class TApplication;
  bool enabled_ = true;
  bool started_ = false;
  double lastTime_ = 0;
};

// Draws a scene through a camera and reports the mouse in client pixels.
class TGLSceneViewer : public TControl {
 public:
  TGLCamera* Camera = nullptr;
  uint32_t BackgroundColor = 0xF0F0F0FF;  // RGBA: the system's button face
  TMethod<void(TMouseButton button, int x, int y)> OnMouseDown;
  TMethod<void(int x, int y)> OnMouseMove;
  TMethod<void(TMouseButton button, int x, int y)> OnMouseUp;
};

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable };

// A window. A concrete form builds its components in its constructor (its
// stored layout) and registers them; the application runs FormCreate after
// the global reference to the form has been set, and FormDestroy before the
// form is deleted.
class TForm {
 public:
  TForm();
  virtual ~TForm() = default;
  TForm(const TForm&) = delete;
  TForm& operator=(const TForm&) = delete;

  virtual void FormCreate() {}
  virtual void FormDestroy() {}

  // Asks the window to close; the message loop ends after the current handler.
  void Close();

  int Left = 0, Top = 0;
  int ClientWidth = 320, ClientHeight = 240;
  std::string Caption;
  TFormBorderStyle BorderStyle = bsSizeable;

  // Components the message loop drives, in creation order.
  TGLSceneViewer* Viewer() const { return viewer_; }
  const std::vector<TPanel*>& Panels() const { return panels_; }
  const std::vector<TTimer*>& Timers() const { return timers_; }
  const std::vector<TGLCadencer*>& Cadencers() const { return cadencers_; }
  const std::vector<const TGLBitmapFont*>& Fonts() const { return fonts_; }

 protected:
  void RegisterViewer(TGLSceneViewer* viewer) { viewer_ = viewer; }
  void RegisterPanel(TPanel* panel) { panels_.push_back(panel); }
  void RegisterTimer(TTimer* timer) { timers_.push_back(timer); }
  void RegisterCadencer(TGLCadencer* cadencer) { cadencers_.push_back(cadencer); }
  void RegisterFont(const TGLBitmapFont* font) { fonts_.push_back(font); }

 private:
  TGLSceneViewer* viewer_ = nullptr;
  std::vector<TPanel*> panels_;
  std::vector<TTimer*> timers_;
  std::vector<TGLCadencer*> cadencers_;
  std::vector<const TGLBitmapFont*> fonts_;
};

// The application: owns the main form and runs the message loop over a back
// end. One exists per program; `Application` points to it.
class TApplication : private IModalOwner {
 public:
  explicit TApplication(IPlatformBackend& backend);
  ~TApplication();
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  // Process-wide settings of a program with a window: a file-size limit
  // makes writes fail (EFBIG, shown like any write error) instead of ending
  // the program with SIGXFSZ.
  void Initialize();
  std::string Title = "main";

  // Builds the form, stores it in `reference`, opens its window, loads its
  // fonts, then runs its FormCreate. An exception from FormCreate is shown in
  // the error box and the form stays up. So is a font that cannot be loaded,
  // and the form then stays up without its FormCreate: like a form whose
  // FormCreate failed, it has none of what that would have made.
  template <class F>
  void CreateForm(F*& reference) {
    auto form = std::make_unique<F>();
    reference = form.get();
    clearReference_ = [&reference] { reference = nullptr; };
    AdoptMainForm(std::move(form));
  }

  // Runs the message loop until the main form closes, then destroys it.
  void Run();
  // One pass of the message loop: input, timers, one frame clock tick, one
  // drawn frame. False once the main form has closed.
  bool ProcessMessages();
  // Runs FormDestroy (errors shown, not thrown), deletes the form and closes
  // its window. Nothing happens when there is no form.
  void DestroyMainForm();

  // The standard error box for an exception that left an event handler.
  void ShowException(const std::exception& error);
  // A modal box over the main form: its timers keep firing while it is open.
  void ShowBox(const std::string& caption, const std::string& text, TMessageKind kind);
  void Terminate() { terminated_ = true; }
  bool Terminated() const { return terminated_; }

  TForm* MainForm() const { return mainForm_.get(); }
  IPlatformBackend& Backend() { return backend_; }

 private:
  void AdoptMainForm(std::unique_ptr<TForm> form);
  void DispatchInput(const TInputEvent& event);
  // True when a timer fired.
  bool FireTimers(double now);
  double ModalIdle(bool exposed) override;
  void TickCadencers(double now);
  // Calls `handler`, sending any exception to the error box; true when it
  // completed without one.
  bool Guarded(const std::function<void()>& handler);

  IPlatformBackend& backend_;
  std::unique_ptr<TForm> mainForm_;
  std::function<void()> clearReference_;
  bool terminated_ = false;
};

extern TApplication* Application;

// A modal box with the text and one OK button (8-bit Windows-1251 text;
// carriage returns separate lines).
void ShowMessage(const std::string& text);

// Key polling: whether the key (Windows virtual-key code) is down right now.
bool IsKeyDown(int virtualKey);

enum : int {
  VK_ESCAPE = 0x1B,
  VK_SPACE = 0x20,
  VK_LEFT = 0x25,
  VK_UP = 0x26,
  VK_RIGHT = 0x27,
  VK_DOWN = 0x28,
};

}  // namespace platform
