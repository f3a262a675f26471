/*
 * Tracks held keys: OnEvent sets or clears one flag per key code from press and release events,
 * and IsKeyHeld reads it back.
 */
#include "MyEventReceiver.h"

MyEventReceiver::MyEventReceiver() {
  for (bool& held : KeyHeld) held = false;
}

bool MyEventReceiver::OnEvent(const irr::SEvent& event) {
  if (event.EventType == irr::EET_KEY_INPUT_EVENT) {
    const int key = event.KeyInput.Key;
    // Codes outside 0..254 are dropped, so writes stay inside KeyHeld.
    if (key >= 0 && key < kKeyCount) KeyHeld[key] = event.KeyInput.PressedDown;
  }
  return false;
}

bool MyEventReceiver::IsKeyHeld(irr::EKEY_CODE keyCode) const {
  const int key = keyCode;
  return key >= 0 && key < kKeyCount && KeyHeld[key];
}
