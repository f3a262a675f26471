// The SDL back end on X11: the keyboard map of the X server, the game's own
// message box (SdlMessageBox.h) as a dialog of the window manager.
#include "platform/sdl/WindowSystem.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdlib>

#include "platform/sdl/MessageBoxPainter.h"
#include "platform/sdl/WindowScale.h"
#include "platform/sdl/x11/SdlKeys.h"
#include "platform/sdl/x11/SdlMessageBox.h"

namespace platform {

namespace {

// The virtual-key code of a key that answers a message box.
int VirtualKeyOfAnswer(SDL_Scancode key) {
  switch (key) {
    case SDL_SCANCODE_SPACE:
      return 0x20;  // VK_SPACE
    case SDL_SCANCODE_ESCAPE:
      return 0x1B;  // VK_ESCAPE
    default:
      return 0x0D;  // VK_RETURN: Return and the keypad's Enter
  }
}

}  // namespace

void ChooseVideoDriver() {
  // Without a display SDL would fall back to a driver that shows nothing.
  setenv("SDL_VIDEODRIVER", "x11", 0);
}

struct TWindowSystem::TState {
  SDL_Window* window = nullptr;
  const TWindowPlacement* placement = nullptr;
  _XDisplay* display = nullptr;            // the window's X display; null on other video drivers
  std::unique_ptr<TX11Keyboard> keyboard;  // its physical keyboard
  std::unique_ptr<TMessageBoxPainter> boxPainter;  // made at the first box, kept with its glyphs
};

TWindowSystem::TWindowSystem(SDL_Window* window, const TWindowPlacement& placement)
    : state_(std::make_unique<TState>()) {
  state_->window = window;
  state_->placement = &placement;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
    state_->display = info.info.x11.display;
    state_->keyboard = std::make_unique<TX11Keyboard>(state_->display);
  }
}

TWindowSystem::~TWindowSystem() = default;

bool TWindowSystem::IsKeyDown(int virtualKey) {
  if (state_->keyboard) return state_->keyboard->IsDown(virtualKey);
  // Not on X11 (Wayland, say): SDL's keyboard state is all there is. It
  // follows the key events of the focused window, so keys held while another
  // window has the focus, or through a message box, are not seen there.
  const Uint8* keys = SDL_GetKeyboardState(nullptr);
  auto down = [&](SDL_Scancode key) { return key != SDL_SCANCODE_UNKNOWN && keys[key]; };
  return down(ScancodeOfVirtualKey(virtualKey)) || down(SecondScancodeOfVirtualKey(virtualKey));
}

void TWindowSystem::BeginKeyPolls() {
  if (state_->keyboard) state_->keyboard->BeginBatch();
}

void TWindowSystem::EndKeyPolls() {
  if (state_->keyboard) state_->keyboard->EndBatch();
}

void TWindowSystem::ForgetKeys() {
  if (state_->keyboard) state_->keyboard->Forget();
}

void TWindowSystem::Gather() {
  // The round trip makes every event the server made before it readable;
  // the pump moves them into SDL's queue.
  if (state_->display) SyncWithServer(state_->display);
  SDL_PumpEvents();
}

void TWindowSystem::RunMessageBox(const std::string& caption, const std::string& text,
                                  TMessageKind kind, IModalOwner* owner,
                                  std::list<SDL_Event>& after) {
  if (!state_->boxPainter)
    state_->boxPainter = std::make_unique<TMessageBoxPainter>(state_->placement->scale);
  TSdlMessageBox::TKeyHeld held;
  if (TX11Keyboard* keyboard = state_->keyboard.get()) {
    held = [keyboard](SDL_Scancode key) {
      keyboard->Forget();
      return keyboard->IsDown(VirtualKeyOfAnswer(key));
    };
  }
  TSdlMessageBox box(state_->window, *state_->boxPainter, caption, text, kind, held);
  box.Run(owner, after);
}

bool TWindowSystem::WaitEvent(SDL_Event& event, int ms) {
  return SDL_WaitEventTimeout(&event, ms) == 1;
}

// The box is a window of its own; frames are paced by the game.
void TWindowSystem::DrawOver(int /*width*/, int /*height*/) {}
void TWindowSystem::Presented() {}

uintptr_t TWindowSystem::NativeWindowId() const {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(state_->window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
  return static_cast<uintptr_t>(info.info.x11.window);
}

}  // namespace platform
