// The SDL back end on Windows: the keyboard from GetAsyncKeyState, the
// system's MessageBoxW owned by the game window, and the window timers as
// window-message timers that tick inside the box's own message loop.
#include "platform/sdl/WindowSystem.h"

#include <windows.h>
#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <cmath>

#include "platform/Classes.h"
#include "platform/Errors.h"
#include "platform/FileSystem.h"
#include "platform/windows/WideText.h"

namespace platform {

namespace {

// A box looks at the timers at least this often, whatever they say: the
// game window's picture may have been lost meanwhile.
constexpr double kLongestWait = 0.25;
constexpr UINT_PTR kModalTimerId = 0x414C;

// The box that is open on this (the GUI) thread, innermost first: a timer
// that fires while a box is open may open another.
struct TModalLoop {
  HWND window = nullptr;
  IModalOwner* owner = nullptr;
  std::list<SDL_Event>* after = nullptr;
};
thread_local TModalLoop* currentLoop = nullptr;

UINT Milliseconds(double seconds) {
  const double ms = std::ceil(std::clamp(seconds, 0.0, kLongestWait) * 1000);
  return std::max<UINT>(USER_TIMER_MINIMUM, static_cast<UINT>(ms));
}

// What SDL's window procedure queued while the box's loop ran: the game
// window's close requests and the request to end the program wait for the
// game; a lost picture is drawn again; the rest is the disabled window's
// and goes.
bool TakeQueuedEvents(std::list<SDL_Event>& after) {
  bool exposed = false;
  SDL_Event e;
  while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
    if (e.type == SDL_QUIT) {
      after.push_back(e);
    } else if (e.type == SDL_WINDOWEVENT) {
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) after.push_back(e);
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
          e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
        exposed = true;
    }
  }
  return exposed;
}

void CALLBACK TickTimers(HWND window, UINT, UINT_PTR id, DWORD) {
  TModalLoop* loop = currentLoop;
  if (!loop || loop->window != window) return;
  const bool exposed = TakeQueuedEvents(*loop->after);
  // The frame clock stands still; the timers fire and the window is drawn.
  const double wait = loop->owner->ModalIdle(exposed);
  // A box opened by a timer ran its own loop with this timer: set it again.
  SetTimer(window, id, Milliseconds(wait), TickTimers);
}

// The box's text in wide characters: the game's 8-bit Windows-1251, its
// lone carriage returns made the CR LF that Windows breaks lines at.
std::wstring BoxText(const std::string& ansi) {
  std::string text;
  for (size_t i = 0; i < ansi.size(); ++i) {
    text += ansi[i];
    if (ansi[i] == '\r' && (i + 1 == ansi.size() || ansi[i + 1] != '\n')) text += '\n';
  }
  if (text.empty()) return {};
  const int count =
      MultiByteToWideChar(1251, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  // A system without the code page (none is known) still gets the text,
  // through the game's own table.
  if (count <= 0) return Utf8ToWide(AnsiToUtf8(text));
  std::wstring wide(static_cast<size_t>(count), L'\0');
  MultiByteToWideChar(1251, 0, text.data(), static_cast<int>(text.size()), wide.data(), count);
  return wide;
}

HWND WindowHandle(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WINDOWS)
    return nullptr;
  return info.info.win.window;
}

}  // namespace

// SDL chooses its Windows driver by itself.
void ChooseVideoDriver() {}

struct TWindowSystem::TState {
  SDL_Window* window = nullptr;
  HWND handle = nullptr;
};

TWindowSystem::TWindowSystem(SDL_Window* window, const TWindowPlacement&)
    : state_(std::make_unique<TState>()) {
  state_->window = window;
  state_->handle = WindowHandle(window);
}

TWindowSystem::~TWindowSystem() = default;

// The physical key now, whichever window has the focus, message box or not.
bool TWindowSystem::IsKeyDown(int virtualKey) {
  if (virtualKey <= 0 || virtualKey > 0xFE) return false;
  return (GetAsyncKeyState(virtualKey) & 0x8000) != 0;
}

// Every poll asks the system, which answers without a round trip.
void TWindowSystem::BeginKeyPolls() {}
void TWindowSystem::EndKeyPolls() {}
void TWindowSystem::ForgetKeys() {}

void TWindowSystem::Gather() { SDL_PumpEvents(); }

void TWindowSystem::RunMessageBox(const std::string& caption, const std::string& text,
                                  TMessageKind kind, IModalOwner* owner,
                                  std::list<SDL_Event>& after) {
  HWND window = state_->handle;
  TModalLoop loop{window, owner, &after};
  TModalLoop* outer = currentLoop;
  if (window && owner) {
    currentLoop = &loop;
    SetTimer(window, kModalTimerId, Milliseconds(owner->ModalIdle(false)), TickTimers);
  }
  const UINT type = MB_OK | MB_SETFOREGROUND | (kind == TMessageKind::Error ? MB_ICONERROR : 0);
  const int answer = MessageBoxW(window, BoxText(text).c_str(), BoxText(caption).c_str(), type);
  const DWORD error = answer == 0 ? GetLastError() : 0;
  if (window && owner) {
    KillTimer(window, kModalTimerId);
    currentLoop = outer;
    TakeQueuedEvents(after);
    // The outer box's loop keeps its timers.
    if (outer) SetTimer(outer->window, kModalTimerId, USER_TIMER_MINIMUM, TickTimers);
  }
  if (answer == 0) throw Exception(SysErrorMessage(static_cast<int>(error)));
}

bool TWindowSystem::WaitEvent(SDL_Event& event, int ms) {
  return SDL_WaitEventTimeout(&event, ms) == 1;
}

// The box is a window of its own; frames are paced by the game.
void TWindowSystem::DrawOver(int /*width*/, int /*height*/) {}
void TWindowSystem::Presented() {}

uintptr_t TWindowSystem::NativeWindowId() const {
  return reinterpret_cast<uintptr_t>(state_->handle);
}

}  // namespace platform
