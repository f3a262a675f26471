/*
 * Implements the menu button. SetActive swaps the sprite's texture between a normal and an active
 * bitmap. Mouse calls from the owner are tested against HitRect, which the caller sets, not
 * against the sprite's drawn size.
 */
#include "uGUI.h"

#include "uMain.h"

using namespace platform;

namespace {

constexpr char kNormalPicture[] = "Image\\GUI\\button.bmp";
constexpr char kActivePicture[] = "Image\\GUI\\buttonActiv.bmp";
constexpr float kPictureGamma = 0.2f;

}  // namespace

TMyButton::TMyButton() : TGLHUDSprite(mainForm->mainMenu) {
  Material.Texture.Disabled = false;
  Material.BlendingMode = bmAlphaTest50;
  Material.Texture.ImageAlpha = tiaTopLeftPointColorTransparent;
  Material.Texture.TextureMode = tmReplace;
  Material.Texture.MinFilter = miLinearMipmapNearest;

  CaptionText = new TGLHUDText(this);
  CaptionText->BitmapFont = &mainForm->Font;
  CaptionText->Alignment = taLeftJustify;

  Width = kButtonWidth;
  Height = kButtonHeight;
  // Loading the normal picture here means each button has a texture from the start.
  SetActive(false);
}

void TMyButton::SetCaption(const std::string& text) { CaptionText->Text = text; }

void TMyButton::SetActive(bool value) {
  Active = value;
  Material.Texture.LoadFromFile(value ? kActivePicture : kNormalPicture);
}

bool TMyButton::HitTest(int X, int Y) const {
  return HitRect.Left <= X && X < HitRect.Right && HitRect.Top <= Y && Y < HitRect.Bottom;
}

void TMyButton::MouseDown(int X, int Y) {
  if (!HitTest(X, Y)) return;
  SetActive(true);
  // The button reacts on press, not on release: it turns active and calls OnClick at once, and an
  // empty handler is skipped.
  if (OnClick) OnClick();
}

void TMyButton::MouseMove(int X, int Y) { SetActive(HitTest(X, Y)); }

void TMyButton::MouseUp(int X, int Y) {
  // A release outside leaves the picture alone, since MouseMove has already reset it once the
  // pointer left.
  if (HitTest(X, Y)) SetActive(false);
}

void TMyButton::UpdateLook() {
  // With Width 400 and Height 50 the caption sits at X() - 200 + 45 = X() - 155, and 12.5 above
  // Y().
  CaptionText->SetPosition(X() - Width / 2 + kCaptionIndent, Y() - Height / 4, 0);
  CaptionText->ScaleX = 1;
  CaptionText->ScaleY = 1;
  Material.BlendingMode = bmAdditive;
  Material.Texture.ImageGamma = kPictureGamma;
}
