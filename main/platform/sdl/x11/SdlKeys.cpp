/*
 * Maps Windows virtual-key codes to X key symbols and tells whether a key that makes a code is
 * physically down. KeySymbolsOfVirtualKey gives up to two symbols per code, each with the Num Lock
 * state it needs. TX11Keyboard::IsDown turns each symbol into a key code of the display and tests
 * that code's bit in the server's key map. The map is read once per question, or once per batch,
 * and Num Lock is asked for only when a down key depends on it.
 */
#include "platform/sdl/x11/SdlKeys.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace platform {

// One case a virtual key: a table written as a switch, long because there
// are that many keys, not because it does many things.
TVirtualKeySymbols KeySymbolsOfVirtualKey(int vk) {
  auto one = [](KeySym keysym) { return TVirtualKeySymbols{{keysym, TNumLock::Either}, {}}; };
  auto two = [](KeySym first, KeySym second) {
    return TVirtualKeySymbols{{first, TNumLock::Either}, {second, TNumLock::Either}};
  };
  // A navigation key and its keypad twin, which means it with Num Lock off.
  auto withKeypad = [](KeySym key, KeySym keypad) {
    return TVirtualKeySymbols{{key, TNumLock::Either}, {keypad, TNumLock::Off}};
  };
  // Letter codes are the capitals' ASCII values, and the letter keysyms run in order from XK_a:
  // 'C' (0x43) gives XK_a + 2, which is XK_c.
  if (vk >= 'A' && vk <= 'Z') return one(XK_a + (vk - 'A'));
  if (vk >= '0' && vk <= '9') return one(XK_0 + (vk - '0'));
  // For example, 0x7B gives XK_F1 + 11, which is XK_F12.
  if (vk >= 0x70 && vk <= 0x87) return one(XK_F1 + (vk - 0x70));  // F1..F24
  // The keypad digits count only with Num Lock on. With it off, the same keys are the navigation
  // keys listed below.
  if (vk >= 0x60 && vk <= 0x69)
    return {{XK_KP_0 + static_cast<KeySym>(vk - 0x60), TNumLock::On}, {}};
  switch (vk) {
    case 0x08:
      return one(XK_BackSpace);
    case 0x09:
      return one(XK_Tab);
    case 0x0C:
      return {{XK_KP_Begin, TNumLock::Off}, {}};  // Clear: the keypad's 5
    case 0x0D:
      return two(XK_Return, XK_KP_Enter);
    case 0x10:
      return two(XK_Shift_L, XK_Shift_R);
    case 0x11:
      return two(XK_Control_L, XK_Control_R);
    case 0x12:
      return two(XK_Alt_L, XK_Alt_R);
    case 0x13:
      return one(XK_Pause);
    case 0x14:
      return one(XK_Caps_Lock);
    case 0x1B:
      return one(XK_Escape);
    case 0x20:
      return one(XK_space);
    case 0x21:
      return withKeypad(XK_Prior, XK_KP_Prior);
    case 0x22:
      return withKeypad(XK_Next, XK_KP_Next);
    case 0x23:
      return withKeypad(XK_End, XK_KP_End);
    case 0x24:
      return withKeypad(XK_Home, XK_KP_Home);
    case 0x25:
      return withKeypad(XK_Left, XK_KP_Left);
    case 0x26:
      return withKeypad(XK_Up, XK_KP_Up);
    case 0x27:
      return withKeypad(XK_Right, XK_KP_Right);
    case 0x28:
      return withKeypad(XK_Down, XK_KP_Down);
    case 0x2C:
      return one(XK_Print);
    case 0x2D:
      return withKeypad(XK_Insert, XK_KP_Insert);
    case 0x2E:
      return withKeypad(XK_Delete, XK_KP_Delete);
    case 0x5B:
      return one(XK_Super_L);
    case 0x5C:
      return one(XK_Super_R);
    case 0x5D:
      return one(XK_Menu);
    case 0x6A:
      return one(XK_KP_Multiply);
    case 0x6B:
      return one(XK_KP_Add);
    case 0x6D:
      return one(XK_KP_Subtract);
    case 0x6E:
      return {{XK_KP_Decimal, TNumLock::On}, {}};
    case 0x6F:
      return one(XK_KP_Divide);
    case 0x90:
      return one(XK_Num_Lock);
    case 0x91:
      return one(XK_Scroll_Lock);
    case 0xA0:
      return one(XK_Shift_L);
    case 0xA1:
      return one(XK_Shift_R);
    case 0xA2:
      return one(XK_Control_L);
    case 0xA3:
      return one(XK_Control_R);
    case 0xA4:
      return one(XK_Alt_L);
    case 0xA5:
      return one(XK_Alt_R);
    // Codes without a key get keysym 0, and IsDown answers false for them at once.
    default:
      return {};
  }
}

void SyncWithServer(Display* display) { XSync(display, False); }

bool TX11Keyboard::NumLockOn() {
  XkbStateRec state;
  // A failed query reads as Num Lock off.
  if (XkbGetState(display_, XkbUseCoreKbd, &state) != Success) return false;
  // If no modifier is bound to Num Lock, the mask is 0, which also reads as off.
  const unsigned mask = XkbKeysymToModifiers(display_, XK_Num_Lock);
  return mask != 0 && (state.locked_mods & mask) != 0;
}

bool TX11Keyboard::IsDown(int virtualKey) {
  const TVirtualKeySymbols symbols = KeySymbolsOfVirtualKey(virtualKey);
  if (symbols.first.keysym == 0 || !display_) return false;
  // One bit per key code, as the server has them now: the physical keys,
  // whichever window has the focus.
  if (!read_) XQueryKeymap(display_, keys_);
  // Outside a batch read_ stays false, so every question reads the map again. Inside a batch only
  // the first question reads it.
  read_ = batch_;
  const char* keys = keys_;
  bool numLockKnown = false, numLock = false;
  auto down = [&](const TKeySymbol& symbol) {
    if (symbol.keysym == 0) return false;
    const KeyCode code = XKeysymToKeycode(display_, symbol.keysym);
    // XKeysymToKeycode gives 0 for a symbol that no key makes. The byte is code >> 3 and the bit
    // is code & 7, so code 38 is bit 6 of byte 4.
    if (code == 0 || !(keys[code >> 3] & (1 << (code & 7)))) return false;
    if (symbol.when == TNumLock::Either) return true;
    // Num Lock is asked for at most once per question.
    if (!numLockKnown) {
      numLock = NumLockOn();
      numLockKnown = true;
    }
    return numLock == (symbol.when == TNumLock::On);
  };
  return down(symbols.first) || down(symbols.second);
}

}  // namespace platform
