#include "platform/headless/HeadlessBackend.h"

#include <algorithm>
#include <cstddef>

#include "platform/Errors.h"

namespace platform {

void THeadlessBackend::SetKeyDown(int virtualKey, bool down) {
  if (down)
    keys_.insert(virtualKey);
  else
    keys_.erase(virtualKey);
}

void THeadlessBackend::QueueMouse(TMouseAction action, int x, int y, TMouseButton button) {
  TInputEvent event;
  event.type = TInputEvent::Mouse;
  event.action = action;
  event.button = button;
  event.x = x;
  event.y = y;
  queue_.push_back(event);
}

void THeadlessBackend::QueueClick(int x, int y) {
  QueueMouse(TMouseAction::Down, x, y);
  QueueMouse(TMouseAction::Up, x, y);
}

void THeadlessBackend::QueueClose() {
  TInputEvent event;
  event.type = TInputEvent::CloseRequest;
  queue_.push_back(event);
}

bool THeadlessBackend::PollEvent(TInputEvent& event) {
  if (queueHead_ >= queue_.size()) {
    queue_.clear();
    queueHead_ = 0;
    return false;
  }
  event = queue_[queueHead_++];
  return true;
}

void THeadlessBackend::OpenWindow(const TForm& form) {
  windowOpen = true;
  windowLeft = form.Left;
  windowTop = form.Top;
  windowWidth = form.ClientWidth;
  windowHeight = form.ClientHeight;
  windowBorderless = form.BorderStyle == bsNone;
}

void THeadlessBackend::ShowMessageBox(const std::string& caption, const std::string& text,
                                      TMessageKind kind, IModalOwner* owner) {
  messages.push_back({caption, text, AnsiToUtf8(text), kind});
  // The box's own message loop: the clock runs to each timer's time while
  // the box is open.
  const double closes = clock_ + messageBoxSeconds;
  if (owner)
    for (double wait = owner->ModalIdle(false); wait > 0 && clock_ + wait <= closes;
         wait = owner->ModalIdle(false))
      clock_ += wait;
  clock_ = closes;
  const size_t queuedBefore = queue_.size();
  if (onMessage) onMessage(messages.back());
  // The window takes no input while its box is open: the mouse events the
  // script queued meanwhile never reach it. Close requests wait for the box,
  // and keys stay as the script left them.
  auto during = queue_.begin() + static_cast<std::ptrdiff_t>(queuedBefore);
  queue_.erase(std::remove_if(during, queue_.end(),
                              [](const TInputEvent& e) { return e.type == TInputEvent::Mouse; }),
               queue_.end());
}

void THeadlessBackend::LoadFont(const TGLBitmapFont& font) {
  fontsLoaded.push_back(font.FontName);
  if (!fontError.empty()) throw Exception(fontError);
}

bool THeadlessBackend::RunFrame(double seconds) {
  clock_ += seconds;
  return Application && Application->ProcessMessages();
}

}  // namespace platform
