// The menu's clickable HUD button: a picture with a caption, a hover
// picture, and a handler called when the mouse is pressed over it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Classes.h"
#include "platform/Scene.h"

// A button's size and where its caption begins, from the button's left edge.
inline constexpr float kButtonWidth = 400;
inline constexpr float kButtonHeight = 50;
inline constexpr float kCaptionIndent = 45;

struct TRect {
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};

class TMyButton : public platform::TGLHUDSprite {
 public:
  // A 400 x 50 button in the form's menu group, showing its normal picture.
  TMyButton();

  void SetCaption(const std::string& text);
  // Stores the state and loads its picture (read again at every call).
  void SetActive(bool value);
  // Left <= X < Right and Top <= Y < Bottom.
  bool HitTest(int X, int Y) const;
  void MouseDown(int X, int Y);
  void MouseMove(int X, int Y);
  void MouseUp(int X, int Y);
  // Per-frame refresh of the caption's place and the drawing settings.
  void UpdateLook();

  bool Active = false;
  TRect HitRect;
  platform::TNotifyEvent OnClick;
  platform::TGLHUDText* CaptionText;
};
