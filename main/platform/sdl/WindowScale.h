// How large the game's window is on the screen: the game always draws the
// same picture, its form's client size (688 x 446), and the window shows it
// enlarged by a whole factor, or fills the screen with the largest whole
// factor that fits, the picture centred on black.
//
// The choice comes from the environment variable ALKASH_STREET_SCALE
// ("1".."8" or "fullscreen"), which the launcher sets; nothing else reads it.
// Mouse positions in the window map back to the game's pixels, so the game's
// scene, HUD and hit rectangles never learn of the scale.
#pragma once

#include <optional>
#include <string>

namespace platform {

inline constexpr const char* kScaleVariable = "ALKASH_STREET_SCALE";
inline constexpr int kMaxScale = 8;

struct TScaleChoice {
  bool fullscreen = false;
  int factor = 1;  // when not fullscreen
  friend bool operator==(const TScaleChoice&, const TScaleChoice&) = default;
};

// The choice a value of ALKASH_STREET_SCALE names. Unset or empty: factor 1,
// the window as the form places it. Anything else that is not a factor
// 1..8 or "fullscreen" gives std::nullopt and the reason in `problem`.
std::optional<TScaleChoice> ParseScaleChoice(const char* value, std::string& problem);

// The variable's choice; a bad value is reported on standard error (one
// line) and ignored.
TScaleChoice ScaleChoiceFromEnvironment();

struct TScreenRect {
  int x = 0, y = 0, width = 0, height = 0;
};

// Where the window goes and where the enlarged picture lies in it.
struct TWindowPlacement {
  TScreenRect window;            // on the screen
  int scale = 1;                 // window pixels per game pixel
  int offsetX = 0, offsetY = 0;  // the picture's top-left corner in the window
  int gameWidth = 0, gameHeight = 0;
  bool fullscreen = false;
  // Whether drawing goes through an enlarged copy (false: the game draws
  // straight into the window, as it always did).
  bool Scaled() const { return scale != 1 || offsetX != 0 || offsetY != 0 || fullscreen; }
};

// The window for a form whose client area is `gameWidth` x `gameHeight` and
// which asks to sit at (`formLeft`, `formTop`), on `screen`:
// - factor 1: exactly the form's window;
// - factor N: N times as large, centred on the screen (kept on it at the
//   top-left when larger than the screen);
// - fullscreen: the whole screen, the largest factor that fits (at least 1).
TWindowPlacement PlaceWindow(const TScaleChoice& choice, int formLeft, int formTop, int gameWidth,
                             int gameHeight, const TScreenRect& screen);

// A window pixel as a game pixel. A point on the black border maps outside
// 0..gameWidth-1 x 0..gameHeight-1 (rounding down, so it never lands on the
// picture's edge), where the game sees nothing under it.
void WindowToGame(const TWindowPlacement& placement, int windowX, int windowY, int& gameX,
                  int& gameY);

}  // namespace platform
