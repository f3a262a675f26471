// The main form: the viewer, the splash panel, the scene graph in which the
// menu, the world and the in-game HUD live, the frame clock, the font and the
// splash timer. It owns the game manager and hands it every frame tick and
// every mouse event.
#pragma once

#include <memory>

#include "platform/Forms.h"
#include "platform/Scene.h"

class TGameManager;

class TmainForm : public platform::TForm {
 public:
  TmainForm();
  ~TmainForm() override;

  void FormCreate() override;
  void FormDestroy() override;
  void CadencerProgress(double deltaTime, double newTime);
  void ViewerMouseDown(platform::TMouseButton Button, int X, int Y);
  void ViewerMouseMove(int X, int Y);
  void ViewerMouseUp(platform::TMouseButton Button, int X, int Y);
  void timerTimer();

  // Components, in the order they are created.
  platform::TGLSceneViewer Viewer;
  platform::TPanel panel;
  platform::TImage img;
  platform::TGLScene scene;
  platform::TGLCadencer Cadencer;
  platform::TGLBitmapFont Font;
  platform::TTimer timer;

  // Scene graph of `scene`.
  platform::TGLDummyCube* mainMenu;
  platform::TGLDummyCube* world;
  platform::TGLCamera* Camera;
  platform::TGLLightSource* LightSource;
  platform::TGLDummyCube* inGameUI;
  platform::TGLHUDText* score;

  // None until FormCreate has built it; none at all if that failed.
  std::unique_ptr<TGameManager> manager;
  int splashTicks = 0;
};

extern TmainForm* mainForm;

// The main form's place on the screen and its client size, in pixels; the
// viewer fills it.
inline constexpr int kMainFormLeft = 192;
inline constexpr int kMainFormTop = 114;
inline constexpr int kMainFormWidth = 688;
inline constexpr int kMainFormHeight = 446;

// The camera the world is seen through, as the main form sets it up:
// orthogonal, ten units across the viewer's width, at the player's start.
void SetUpWorldCamera(platform::TGLCamera& camera);

// The splash picture built into the program (a 400 x 400, 256-colour bitmap).
platform::TPicture LoadSplashPicture();
