#include "platform/sdl/x11/SdlMessageBox.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/Classes.h"
#include "platform/Errors.h"
#include "platform/sdl/MessageBoxPainter.h"

// Last: Xlib's macros (None, Bool...) must not meet the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace platform {

namespace {

// A box waits at most this long for input, so that whatever happens it looks
// at the timers again now and then.
constexpr double kLongestWait = 0.25;
// How often the box looks at a key whose release it waits for.
constexpr double kReleasePoll = 0.01;

// Tells an X window manager that the box is a modal dialog: kept above its
// owner, which takes no focus while the box is there. SDL has already set the
// owner (WM_TRANSIENT_FOR).
void MarkModalDialog(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  Display* display = info.info.x11.display;
  const ::Window xwindow = info.info.x11.window;
  Atom state = XInternAtom(display, "_NET_WM_STATE", False);
  Atom modal = XInternAtom(display, "_NET_WM_STATE_MODAL", False);
  XChangeProperty(display, xwindow, state, XA_ATOM, 32, PropModeAppend,
                  reinterpret_cast<unsigned char*>(&modal), 1);
  XFlush(display);
}

// The X display of a window; null on other video drivers.
Display* X11DisplayOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
  return info.info.x11.display;
}

// Whether the window has the keyboard focus now. On X11 the server is asked:
// SDL learns of focus changes late, a fifth of a second after the server.
bool HasFocus(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
    SDL_PumpEvents();
    return SDL_GetKeyboardFocus() == window;
  }
  ::Window focus = 0;
  int revert = 0;
  XGetInputFocus(info.info.x11.display, &focus, &revert);
  return focus == info.info.x11.window;
}

}  // namespace

// ---------------------------------------------------------------- the box

int TSdlMessageBox::boxesOpened_ = 0;

struct TSdlMessageBox::Picture {
  TMessageBoxLayout layout;
  TButtonLook look = TButtonLook::Normal;
  TBoxPixels pixels;
  bool painted = false;
};

TSdlMessageBox::TSdlMessageBox(SDL_Window* owner, TMessageBoxPainter& painter,
                               const std::string& caption, const std::string& text,
                               TMessageKind kind, TKeyHeld held)
    : owner_(owner),
      painter_(painter),
      picture_(std::make_unique<Picture>()),
      held_(std::move(held)) {
  // The room: the screen the owner is on, less the desktop's panels.
  const int display = owner ? std::max(0, SDL_GetWindowDisplayIndex(owner)) : 0;
  SDL_Rect screen{0, 0, 1024, 768};
  if (SDL_GetDisplayUsableBounds(display, &screen) != 0) SDL_GetDisplayBounds(display, &screen);
  picture_->layout = painter_.Layout(caption, text, kind, screen.w, screen.h);
  const int width = picture_->layout.width, height = picture_->layout.height;

  // Centred over the owner, kept on the screen.
  int x = screen.x + (screen.w - width) / 2, y = screen.y + (screen.h - height) / 2;
  if (owner) {
    int ox = 0, oy = 0, ow = 0, oh = 0;
    SDL_GetWindowPosition(owner, &ox, &oy);
    SDL_GetWindowSize(owner, &ow, &oh);
    x = ox + (ow - width) / 2;
    y = oy + (oh - height) / 2;
  }
  x = std::clamp(x, screen.x, std::max(screen.x, screen.x + screen.w - width));
  y = std::clamp(y, screen.y, std::max(screen.y, screen.y + screen.h - height));

  // A dialog to the window manager; drawn in software, no GL of its own.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  const char* typeBefore = SDL_GetHint(SDL_HINT_X11_WINDOW_TYPE);
  const std::string savedType = typeBefore ? typeBefore : "";
  SDL_SetHint(SDL_HINT_X11_WINDOW_TYPE, "_NET_WM_WINDOW_TYPE_DIALOG");
  const std::string title = AnsiToUtf8(picture_->layout.caption);
  window_ = SDL_CreateWindow(title.c_str(), x, y, width, height, SDL_WINDOW_HIDDEN);
  SDL_SetHint(SDL_HINT_X11_WINDOW_TYPE, typeBefore ? savedType.c_str() : nullptr);
  if (!window_) throw Exception(std::string("cannot open the message box: ") + SDL_GetError());
  windowId_ = SDL_GetWindowID(window_);
  ++boxesOpened_;
  if (owner) {
    ownerId_ = SDL_GetWindowID(owner);
    SDL_SetWindowModalFor(window_,
                          owner);  // not every video driver knows owners; the box works without
    MarkModalDialog(window_);
  }
  Present();
  SDL_ShowWindow(window_);
  SDL_RaiseWindow(window_);
  SDL_SetWindowInputFocus(window_);
  Present();
}

TSdlMessageBox::~TSdlMessageBox() {
  if (!window_) return;
  const bool hadFocus = HasFocus(window_);
  SDL_DestroyWindow(window_);
  if (owner_ && hadFocus) {
    SDL_RaiseWindow(owner_);
    SDL_SetWindowInputFocus(owner_);
  }
}

void TSdlMessageBox::Present() {
  Picture& p = *picture_;
  const TButtonLook look =
      (mouseDown_ && mouseInside_) || keys_.AnyDown() ? TButtonLook::Pressed : TButtonLook::Normal;
  if (!p.painted || look != p.look) {
    p.pixels = painter_.Paint(p.layout, look);
    p.look = look;
    p.painted = true;
  }
  SDL_Surface* target = SDL_GetWindowSurface(window_);
  if (!target) return;
  SDL_Surface* source =
      SDL_CreateRGBSurfaceWithFormatFrom(p.pixels.argb.data(), p.pixels.width, p.pixels.height, 32,
                                         p.pixels.width * 4, SDL_PIXELFORMAT_ARGB8888);
  if (!source) return;
  SDL_BlitSurface(source, nullptr, target, nullptr);
  SDL_FreeSurface(source);
  SDL_UpdateWindowSurface(window_);
  dirty_ = false;
}

void TSdlMessageBox::Handle(const SDL_Event& e, std::list<SDL_Event>& after, bool& ownerExposed) {
  switch (e.type) {
    case SDL_QUIT:
      // The program is asked to end: the box gives way, and the game hears
      // of it as soon as the box is gone.
      after.push_back(e);
      answered_ = true;
      return;
    case SDL_WINDOWEVENT:
      if (e.window.windowID == windowId_) {
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) answered_ = true;
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
            e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
            e.window.event == SDL_WINDOWEVENT_SHOWN)
          dirty_ = true;
        if (e.window.event == SDL_WINDOWEVENT_LEAVE) {
          mouseInside_ = false;
          dirty_ = true;
        }
      } else if (e.window.windowID == ownerId_) {
        // The owner stays closable: its close command waits for the box.
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) after.push_back(e);
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
            e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
          ownerExposed = true;
      }
      return;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      // Keys are the box's whichever of the game's windows has the focus:
      // the owner takes none while its box is open.
      if (e.key.windowID != windowId_ && e.key.windowID != ownerId_) return;
      if (e.type == SDL_KEYDOWN) {
        keys_.Down(e.key.keysym.scancode, e.key.repeat != 0);
      } else if (keys_.Up(e.key.keysym.scancode)) {
        if (held_ && held_(e.key.keysym.scancode))
          releasing_ = e.key.keysym.scancode;
        else
          answered_ = true;
      }
      dirty_ = true;
      return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (e.button.windowID != windowId_ || e.button.button != SDL_BUTTON_LEFT) return;
      mouseInside_ = picture_->layout.button.Contains(e.button.x, e.button.y);
      if (e.type == SDL_MOUSEBUTTONDOWN) {
        mouseDown_ = mouseInside_;
      } else {
        if (mouseDown_ && mouseInside_) answered_ = true;
        mouseDown_ = false;
      }
      dirty_ = true;
      return;
    case SDL_MOUSEMOTION:
      if (e.motion.windowID != windowId_) return;
      if (mouseInside_ != picture_->layout.button.Contains(e.motion.x, e.motion.y)) {
        mouseInside_ = !mouseInside_;
        dirty_ = true;
      }
      return;
    default:
      return;  // the owner's input and everything else: it is disabled
  }
}

bool TSdlMessageBox::NextEvent(SDL_Event& e, int ms) {
  SDL_PumpEvents();
  if (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) return true;
  Display* display = X11DisplayOf(window_);
  if (!display) return SDL_WaitEventTimeout(&e, ms) == 1;
  // On X11 the box waits on the connection itself. SDL's own wait has the
  // newest window (this box) woken by a message sent through a second
  // connection, which may reach the server after the box is gone, and the
  // error about it would end the program.
  if (XPending(display) == 0) {
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    poll(&connection, 1, ms);
  }
  SDL_PumpEvents();
  return SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1;
}

void TSdlMessageBox::Run(IModalOwner* modalOwner, std::list<SDL_Event>& after) {
  bool ownerExposed = false;
  double wait = modalOwner ? modalOwner->ModalIdle(false) : std::numeric_limits<double>::infinity();
  while (!answered_) {
    // A key let go only in SDL's eyes: the box answers when it really is up.
    if (releasing_ != SDL_SCANCODE_UNKNOWN) {
      if (!held_(releasing_)) {
        answered_ = true;
        break;
      }
      wait = std::min(wait, kReleasePoll);
    }
    const int ms = static_cast<int>(std::ceil(std::clamp(wait, 0.0, kLongestWait) * 1000));
    SDL_Event e;
    if (NextEvent(e, ms)) {
      Handle(e, after, ownerExposed);
      while (!answered_ && SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1)
        Handle(e, after, ownerExposed);
    }
    if (answered_) break;
    if (dirty_) Present();
    const int opened = boxesOpened_;
    wait =
        modalOwner ? modalOwner->ModalIdle(ownerExposed) : std::numeric_limits<double>::infinity();
    ownerExposed = false;
    // A timer's box lay over this one and took its window's events.
    if (boxesOpened_ != opened) dirty_ = true;
  }
}

}  // namespace platform
