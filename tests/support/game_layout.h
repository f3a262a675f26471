// The game's window and menu as the tests and benchmarks lay out their own
// forms and click and look at the game's, in client pixels, taken from the
// game's own layout: a change there moves them with it. Header only; what
// it uses of the game needs no library.
#pragma once

#include "platform/Forms.h"
#include "uGUI.h"
#include "uGameManager.h"
#include "uMain.h"

namespace testsupport {

// Gives `form` the main form's place, size and border, and `viewer` the
// whole of it, for test and benchmark forms drawn as the game's is.
inline void LikeMainForm(platform::TForm& form, platform::TGLSceneViewer& viewer) {
  form.Left = kMainFormLeft;
  form.Top = kMainFormTop;
  form.ClientWidth = kMainFormWidth;
  form.ClientHeight = kMainFormHeight;
  form.BorderStyle = platform::bsNone;
  viewer.Width = kMainFormWidth;
  viewer.Height = kMainFormHeight;
}

// To the nearest pixel, halves up (positions here are never negative).
constexpr int NearestPixel(float value) { return static_cast<int>(value + 0.5f); }

// The buttons' centres.
inline constexpr int kMenuButtonX = NearestPixel(MenuButtonX(kMainFormWidth));
inline constexpr int kStartButtonY = NearestPixel(StartButtonY(kMainFormHeight));
inline constexpr int kExitButtonY = NearestPixel(ExitButtonY(kMainFormHeight));

// Where a button's caption begins: the button's left edge plus the indent,
// a quarter of the button's height above its centre.
inline constexpr int kCaptionLeft =
    NearestPixel(MenuButtonX(kMainFormWidth) - kButtonWidth / 2 + kCaptionIndent);
inline constexpr int kStartCaptionTop =
    NearestPixel(StartButtonY(kMainFormHeight) - kButtonHeight / 4);
inline constexpr int kExitCaptionTop =
    NearestPixel(ExitButtonY(kMainFormHeight) - kButtonHeight / 4);

}  // namespace testsupport
