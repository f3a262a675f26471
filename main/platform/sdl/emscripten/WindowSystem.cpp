// The SDL back end in a browser page. A page sees only its own key events,
// so the keyboard is SDL's state, which follows them (and which SDL empties
// when the page loses the focus: a key held then is let go). The message box
// is the game's own, painted inside the canvas (CanvasMessageBox.h). The
// program shares the page's thread: after each frame it waits for the
// page's next one.
#include "platform/sdl/WindowSystem.h"

#include <SDL.h>

#include "platform/sdl/MessageBoxPainter.h"
#include "platform/sdl/VirtualKeys.h"
#include "platform/sdl/WindowScale.h"
#include "platform/sdl/emscripten/CanvasMessageBox.h"
#include "platform/sdl/emscripten/PageLink.h"

namespace platform {

// Emscripten's own driver is the only one. SDL would give the thread back
// to the page at each swap and delay of its own, in pauses the page cannot
// end early; the program's pauses are all PausePage's instead.
void ChooseVideoDriver() { SDL_SetHint(SDL_HINT_EMSCRIPTEN_ASYNCIFY, "0"); }

struct TWindowSystem::TState {
  SDL_Window* window = nullptr;
  const TWindowPlacement* placement = nullptr;
  std::unique_ptr<TMessageBoxPainter> boxPainter;  // made at the first box, kept with its glyphs
  TCanvasMessageBox* box = nullptr;                // the box open now; boxes nest
};

TWindowSystem::TWindowSystem(SDL_Window* window, const TWindowPlacement& placement)
    : state_(std::make_unique<TState>()) {
  state_->window = window;
  state_->placement = &placement;
}

// The window closes when the program ends: its progress is stored by then.
TWindowSystem::~TWindowSystem() { TellPageProgramEnded(); }

bool TWindowSystem::IsKeyDown(int virtualKey) {
  // Keys count while the page has the focus.
  if (SDL_GetKeyboardFocus() != state_->window) return false;
  const Uint8* keys = SDL_GetKeyboardState(nullptr);
  auto down = [&](SDL_Scancode key) { return key != SDL_SCANCODE_UNKNOWN && keys[key]; };
  return down(ScancodeOfVirtualKey(virtualKey)) || down(SecondScancodeOfVirtualKey(virtualKey));
}

// SDL's state is read where it lies: nothing to share between polls.
void TWindowSystem::BeginKeyPolls() {}
void TWindowSystem::EndKeyPolls() {}
void TWindowSystem::ForgetKeys() {}

void TWindowSystem::Gather() {
  SDL_PumpEvents();
  if (EndRequested()) {
    // The page is going: the game hears it as a request to end.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
  }
}

bool TWindowSystem::WaitEvent(SDL_Event& event, int ms) {
  if (SDL_PollEvent(&event) == 1) return true;
  PausePage(ms);
  Gather();
  return SDL_PollEvent(&event) == 1;
}

void TWindowSystem::RunMessageBox(const std::string& caption, const std::string& text,
                                  TMessageKind kind, IModalOwner* owner,
                                  std::list<SDL_Event>& after) {
  if (!state_->boxPainter)
    state_->boxPainter = std::make_unique<TMessageBoxPainter>(state_->placement->scale);
  int width = 0, height = 0;
  SDL_GL_GetDrawableSize(state_->window, &width, &height);
  TCanvasMessageBox box(*state_->boxPainter, caption, text, kind, width, height);
  TCanvasMessageBox* outer = state_->box;
  state_->box = &box;
  try {
    box.Run(owner, after);
  } catch (...) {
    state_->box = outer;
    throw;
  }
  state_->box = outer;
}

void TWindowSystem::DrawOver(int width, int height) {
  if (state_->box) state_->box->DrawOver(width, height);
}

void TWindowSystem::Presented() {
  PausePage(-1);
  Gather();
}

uintptr_t TWindowSystem::NativeWindowId() const { return 0; }

}  // namespace platform
