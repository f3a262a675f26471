#include "platform/Forms.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "platform/Errors.h"
#include "platform/ProcessSetup.h"

namespace platform {

namespace {

// "<caption>: <text>" in UTF-8 on one line: line breaks and other control
// characters become single spaces.
std::string OneLine(const std::string& caption, const std::string& text) {
  std::string line = AnsiToUtf8(caption) + ": ";
  bool space = false;
  for (char c : AnsiToUtf8(text)) {
    if (static_cast<unsigned char>(c) < ' ') {
      space = true;
      continue;
    }
    if (space && line.back() != ' ') line += ' ';
    space = false;
    line += c;
  }
  return line + '\n';
}

}  // namespace

TApplication* Application = nullptr;

void TTimer::SetEnabled(bool enabled) {
  if (enabled && !enabled_) scheduled_ = false;
  enabled_ = enabled;
}

void TGLCadencer::SetEnabled(bool enabled) {
  if (enabled && !enabled_) started_ = false;
  enabled_ = enabled;
}

TForm::TForm() = default;

void TForm::Close() {
  if (Application) Application->Terminate();
}

// ---------------------------------------------------------------- application

TApplication::TApplication(IPlatformBackend& backend) : backend_(backend) { Application = this; }

void TApplication::Initialize() { IgnoreFileSizeLimitSignal(); }

TApplication::~TApplication() {
  DestroyMainForm();
  if (Application == this) Application = nullptr;
}

void TApplication::AdoptMainForm(std::unique_ptr<TForm> form) {
  mainForm_ = std::move(form);
  backend_.OpenWindow(*mainForm_);
  // The timers and the frame clock count from the moment the form exists.
  double now = backend_.Now();
  for (TTimer* timer : mainForm_->Timers()) {
    timer->due_ = now + timer->Interval / 1000.0;
    timer->scheduled_ = true;
  }
  for (TGLCadencer* cadencer : mainForm_->Cadencers()) {
    cadencer->lastTime_ = now;
    cadencer->started_ = true;
  }
  // The fonts are part of the form's stored layout: one that cannot be made
  // is a failure of the form's building, not something to find out when the
  // first text is drawn (a menu without captions, with no word of why).
  if (!Guarded([this] {
        for (const TGLBitmapFont* font : mainForm_->Fonts()) backend_.LoadFont(*font);
      }))
    return;
  Guarded([this] { mainForm_->FormCreate(); });
}

bool TApplication::Guarded(const std::function<void()>& handler) {
  try {
    handler();
    return true;
  } catch (const std::exception& error) {
    ShowException(error);
    return false;
  }
}

void TApplication::ShowException(const std::exception& error) {
  // The standard box ends the message with a full stop when it has none.
  std::string text = error.what();
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
  // A dismissed box leaves no trace: a copy goes to standard error, one line
  // for each, for logs and bug reports.
  const std::string line = OneLine(Title, text);
  std::fwrite(line.data(), 1, line.size(), stderr);
  // Windows' C library buffers a standard error that is a file or a pipe:
  // the line is to be there while the box is open, and if the program never
  // gets past it.
  std::fflush(stderr);
  ShowBox(Title, text, TMessageKind::Error);
}

void TApplication::ShowBox(const std::string& caption, const std::string& text, TMessageKind kind) {
  backend_.ShowMessageBox(caption, text, kind, this);
}

double TApplication::ModalIdle(bool exposed) {
  constexpr double kNever = std::numeric_limits<double>::infinity();
  if (!mainForm_ || terminated_) return kNever;
  // The frame clock stands still: its next tick measures the whole time the
  // box was open.
  const bool fired = FireTimers(backend_.Now());
  if (fired || exposed) backend_.Render(*mainForm_);
  double wait = kNever;
  const double now = backend_.Now();
  for (const TTimer* timer : mainForm_->Timers())
    if (timer->enabled_ && timer->scheduled_ && timer->Interval > 0)
      wait = std::min(wait, std::max(0.0, timer->due_ - now));
  return wait;
}

void TApplication::DispatchInput(const TInputEvent& event) {
  if (!mainForm_) return;
  if (event.type == TInputEvent::CloseRequest) {
    mainForm_->Close();
    return;
  }
  // A visible panel over the point takes the mouse.
  for (const TPanel* panel : mainForm_->Panels())
    if (panel->Visible && panel->Contains(event.x, event.y)) return;
  TGLSceneViewer* viewer = mainForm_->Viewer();
  if (!viewer || !viewer->Visible || !viewer->Contains(event.x, event.y)) return;
  int x = event.x - viewer->Left, y = event.y - viewer->Top;
  switch (event.action) {
    case TMouseAction::Down:
      if (viewer->OnMouseDown) Guarded([&] { viewer->OnMouseDown(event.button, x, y); });
      break;
    case TMouseAction::Move:
      if (viewer->OnMouseMove) Guarded([&] { viewer->OnMouseMove(x, y); });
      break;
    case TMouseAction::Up:
      if (viewer->OnMouseUp) Guarded([&] { viewer->OnMouseUp(event.button, x, y); });
      break;
  }
}

bool TApplication::FireTimers(double now) {
  bool fired = false;
  for (TTimer* timer : mainForm_->Timers()) {
    if (terminated_) break;
    if (!timer->enabled_ || timer->Interval <= 0) continue;
    if (!timer->scheduled_) {
      timer->due_ = now + timer->Interval / 1000.0;
      timer->scheduled_ = true;
      continue;
    }
    // Like window timers, a late timer fires once, not once per missed period.
    if (now >= timer->due_) {
      timer->due_ = now + timer->Interval / 1000.0;
      if (timer->OnTimer) Guarded([&] { timer->OnTimer(); });
      fired = true;
    }
  }
  return fired;
}

void TApplication::TickCadencers(double now) {
  for (TGLCadencer* cadencer : mainForm_->Cadencers()) {
    if (terminated_) return;
    if (!cadencer->enabled_ || cadencer->Mode != cmASAP) continue;
    if (!cadencer->started_) {
      cadencer->lastTime_ = now;
      cadencer->started_ = true;
    }
    double deltaTime = now - cadencer->lastTime_;
    cadencer->lastTime_ = now;
    if (!cadencer->OnProgress) continue;
    // A frame step that fails switches the clock off before its error is
    // shown: a timer that fires while the box is open may switch it on again.
    backend_.BeginKeyPolls();
    try {
      cadencer->OnProgress(deltaTime, now);
      backend_.EndKeyPolls();
    } catch (const std::exception& error) {
      backend_.EndKeyPolls();
      cadencer->SetEnabled(false);
      ShowException(error);
    }
  }
}

bool TApplication::ProcessMessages() {
  if (!mainForm_ || terminated_) return false;
  TInputEvent event;
  while (!terminated_ && backend_.PollEvent(event)) DispatchInput(event);
  if (!terminated_) FireTimers(backend_.Now());
  // Read the clock again: a box opened by a timer counts into this tick.
  if (!terminated_) TickCadencers(backend_.Now());
  if (terminated_) return false;
  backend_.Render(*mainForm_);

  bool ticking = std::any_of(mainForm_->Cadencers().begin(), mainForm_->Cadencers().end(),
                             [](const TGLCadencer* c) { return c->enabled_ && c->Mode == cmASAP; });
  if (!ticking) {
    // Nothing animates: sleep until input or the next timer.
    double wait = 0.1, now = backend_.Now();
    for (const TTimer* timer : mainForm_->Timers())
      if (timer->enabled_ && timer->scheduled_)
        wait = std::min(wait, std::max(0.0, timer->due_ - now));
    backend_.WaitEvent(wait);
  }
  return true;
}

void TApplication::Run() {
  while (ProcessMessages()) {
  }
  DestroyMainForm();
}

void TApplication::DestroyMainForm() {
  if (!mainForm_) return;
  Guarded([this] { mainForm_->FormDestroy(); });
  mainForm_.reset();
  if (clearReference_) clearReference_();
  clearReference_ = nullptr;
  backend_.CloseWindow();
}

// ---------------------------------------------------------------- globals

void ShowMessage(const std::string& text) {
  if (Application) Application->ShowBox(Application->Title, text, TMessageKind::Information);
}

bool IsKeyDown(int virtualKey) {
  return Application && Application->Backend().IsKeyDown(virtualKey);
}

}  // namespace platform
