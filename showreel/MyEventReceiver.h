// Remembers which keys are held, from the engine's key events, so the main
// loop can poll them once per frame.
#pragma once

#include <irrlicht.h>

class MyEventReceiver : public irr::IEventReceiver {
 public:
  // Key codes 0..254 are remembered; 255 and above never count as held.
  static constexpr int kKeyCount = 0xFF;

  MyEventReceiver();

  // Records key presses and releases. Always false, so the engine goes on to
  // hand every event to the GUI and the camera as well.
  bool OnEvent(const irr::SEvent& event) override;

  virtual bool IsKeyHeld(irr::EKEY_CODE keyCode) const;

 private:
  bool KeyHeld[kKeyCount];
};
