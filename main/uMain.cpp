/*
 * Builds the window and its scene: a splash panel over the viewer, the menu, world and in-game UI
 * groups, a camera carrying its light, the score text, the clock and a one-second timer.
 * FormCreate makes the game manager; from then on the clock's steps and the viewer's mouse events
 * go straight to it. The timer hides the splash on its third tick and stops itself on its fifth.
 * FormDestroy frees the manager before writing the reached level to "Save".
 */
#include "uMain.h"

#include <cstdint>
#include <string>

#include "uGameManager.h"

using namespace platform;

// Game objects reach the world group, the camera and the manager through this pointer.
TmainForm* mainForm = nullptr;

// The splash bitmap, compiled in from main/res/splash.bmp.
extern const unsigned char kSplashBitmap[];
extern const size_t kSplashBitmapSize;

namespace {

constexpr int kSplashHideTick = 3;
constexpr int kSplashTimerLastTick = 5;

}  // namespace

// With no bitmap compiled in, the splash image gets no picture.
TPicture LoadSplashPicture() {
  if (kSplashBitmapSize == 0) return nullptr;
  return DecodeBitmap(std::string(reinterpret_cast<const char*>(kSplashBitmap), kSplashBitmapSize));
}

// Starts at Y -10, the Y the player starts at.
void SetUpWorldCamera(TGLCamera& camera) {
  camera.CameraStyle = csOrthogonal;
  camera.SceneScale = 0.2f;
  camera.FocalLength = 50;
  camera.DepthOfView = 100;
  camera.SetPosition(0, -10, 1);
}

TmainForm::TmainForm() {
  Caption = "mainForm";
  BorderStyle = bsNone;
  Left = kMainFormLeft;
  Top = kMainFormTop;
  ClientWidth = kMainFormWidth;
  ClientHeight = kMainFormHeight;

  Viewer.Left = 0;
  Viewer.Top = 0;
  Viewer.Width = kMainFormWidth;
  Viewer.Height = kMainFormHeight;
  Viewer.OnMouseDown = {this, &TmainForm::ViewerMouseDown};
  Viewer.OnMouseMove = {this, &TmainForm::ViewerMouseMove};
  Viewer.OnMouseUp = {this, &TmainForm::ViewerMouseUp};
  RegisterViewer(&Viewer);

  panel.Left = 0;
  panel.Top = 0;
  panel.Width = 689;
  panel.Height = 449;
  panel.Caption = "panel";
  panel.BevelOuter = bvRaised;
  panel.Image = &img;
  RegisterPanel(&panel);

  img.Left = 1;
  img.Top = 1;
  img.Width = 687;
  img.Height = 447;
  img.Stretch = true;
  img.Picture = LoadSplashPicture();

  // Every world object is made under `world`, so it must exist before anything loads a level.
  mainMenu = new TGLDummyCube(&scene.Objects());
  world = new TGLDummyCube(&scene.Objects());
  Camera = new TGLCamera(&scene.Objects());
  SetUpWorldCamera(*Camera);
  // A child of the camera, so the light moves with it.
  LightSource = new TGLLightSource(Camera);
  LightSource->SpotCutOff = 180;
  LightSource->ConstAttenuation = 1;
  inGameUI = new TGLDummyCube(&scene.Objects());
  score = new TGLHUDText(inGameUI);
  score->SetPosition(600, 10, 0);
  score->BitmapFont = &Font;
  score->Text = "score";
  Viewer.Camera = Camera;

  Cadencer.Scene = &scene;
  Cadencer.Mode = cmASAP;
  Cadencer.TimeReference = cmPerformanceCounter;
  Cadencer.OnProgress = {this, &TmainForm::CadencerProgress};
  RegisterCadencer(&Cadencer);

  Font.FontName = "Trebuchet MS";
  Font.CharHeight = 16;
  Font.Bold = true;
  Font.Italic = true;
  Font.Color = 0xFFFFFFFF;
  Font.RussianCharset = true;
  Font.RangeStart = 32;  // " "
  Font.RangeStop = 255;  // "я"
  Font.StartGlyphIdx = 0;
  RegisterFont(&Font);

  timer.Interval = 1000;
  timer.OnTimer = {this, &TmainForm::timerTimer};
  RegisterTimer(&timer);
}

TmainForm::~TmainForm() = default;

void TmainForm::FormCreate() {
  splashTicks = 0;
  // Should the constructor raise, `manager` stays null and every handler below does nothing.
  manager = std::make_unique<TGameManager>();
}

void TmainForm::FormDestroy() {
  // The manager goes first, and the world's objects with it; then "Save"
  // gets the level it reached. Writing may fail: the application shows the
  // error in its box (this runs guarded), and the program still ends.
  if (!manager) return;
  // Read before the reset, which frees the manager.
  const int32_t reachedLevel = manager->level;
  manager.reset();
  TGameManager::SaveProgress(reachedLevel);
}

void TmainForm::CadencerProgress(double deltaTime, double /*newTime*/) {
  // Events can come before FormCreate has made a manager or after FormDestroy has freed it.
  if (manager) manager->Progress(static_cast<float>(deltaTime));
}

void TmainForm::ViewerMouseDown(TMouseButton /*Button*/, int X, int Y) {
  if (manager) manager->MouseDown(X, Y);
}

void TmainForm::ViewerMouseMove(int X, int Y) {
  if (manager) manager->MouseMove(X, Y);
}

void TmainForm::ViewerMouseUp(TMouseButton /*Button*/, int X, int Y) {
  if (manager) manager->MouseUp(X, Y);
}

// With a 1000 ms interval, the splash goes after about three seconds and the timer stops after
// five.
void TmainForm::timerTimer() {
  ++splashTicks;
  if (splashTicks == kSplashHideTick) {
    panel.Visible = false;
    // Only matters when a failed frame step has switched the clock off.
    Cadencer.SetEnabled(true);
  } else if (splashTicks == kSplashTimerLastTick) {
    timer.SetEnabled(false);
  }
}
