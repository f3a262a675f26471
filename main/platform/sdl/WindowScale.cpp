/*
 * Sizes the game window from the scale variable and maps window pixels back to game pixels.
 * ParseScaleChoice accepts only an empty value, "fullscreen" or a single digit 1..8, and
 * ScaleChoiceFromEnvironment falls back to factor 1 on anything else. PlaceWindow turns the choice
 * into a window rectangle, a whole scale and the picture's offset in it. WindowToGame undoes that
 * scale and offset for mouse positions.
 */
#include "platform/sdl/WindowScale.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

// Rounds towards minus infinity: -1 / 2 is -1, not 0.
int FloorDiv(int a, int b) {
  int q = a / b;
  // -1 / 2: q is 0 and the remainder is -1 with the signs different, so the result is -1.
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// A value as it can be shown on one line: printable ASCII, cut short.
std::string Shown(const char* value) {
  std::string out;
  // At most 40 characters are copied, and anything outside printable ASCII becomes '?'.
  for (const char* p = value; *p && out.size() < 40; ++p)
    out += (*p >= 0x20 && *p < 0x7F) ? *p : '?';
  if (std::strlen(value) > 40) out += "...";
  return out;
}

}  // namespace

std::optional<TScaleChoice> ParseScaleChoice(const char* value, std::string& problem) {
  problem.clear();
  // Null (the variable is unset) or empty gives the default: not fullscreen, factor 1.
  if (!value || !*value) return TScaleChoice{};
  if (std::strcmp(value, "fullscreen") == 0) return TScaleChoice{true, 1};
  // One digit and nothing else: no signs, spaces, leading zeros or "2x".
  if (value[0] >= '1' && value[0] <= '0' + kMaxScale && value[1] == '\0')
    return TScaleChoice{false, value[0] - '0'};
  // Shown keeps the value to at most 43 characters, so the message fits in 128 bytes.
  char text[128];
  std::snprintf(text, sizeof text, "\"%s\" is neither a scale 1..%d nor \"fullscreen\"",
                Shown(value).c_str(), kMaxScale);
  problem = std::string(text);
  return std::nullopt;
}

TScaleChoice ScaleChoiceFromEnvironment() {
  std::string problem;
  std::optional<TScaleChoice> choice = ParseScaleChoice(std::getenv(kScaleVariable), problem);
  if (choice) return *choice;
  std::fprintf(stderr, "main: %s ignored: %s\n", kScaleVariable, problem.c_str());
  return {};
}

TWindowPlacement PlaceWindow(const TScaleChoice& choice, int formLeft, int formTop, int gameWidth,
                             int gameHeight, const TScreenRect& screen) {
  TWindowPlacement p;
  // At least 1, so that the divisions below and in WindowToGame never divide by zero.
  p.gameWidth = std::max(gameWidth, 1);
  p.gameHeight = std::max(gameHeight, 1);
  if (choice.fullscreen) {
    p.fullscreen = true;
    p.window = screen;
    // A 1920 x 1080 screen and a 688 x 446 game: both quotients are 2, so the scale is 2, with
    // offsets (1920 - 1376) / 2 = 272 and (1080 - 892) / 2 = 94.
    p.scale = std::max(1, std::min(screen.width / p.gameWidth, screen.height / p.gameHeight));
    // A screen smaller than the picture shows its top-left part.
    p.offsetX = std::max(0, (screen.width - p.gameWidth * p.scale) / 2);
    p.offsetY = std::max(0, (screen.height - p.gameHeight * p.scale) / 2);
    return p;
  }
  p.scale = std::clamp(choice.factor, 1, kMaxScale);
  // Factor 1 keeps the form's own place and zero offsets, so Scaled() is false.
  if (p.scale == 1) {
    p.window = {formLeft, formTop, p.gameWidth, p.gameHeight};
    return p;
  }
  p.window.width = p.gameWidth * p.scale;
  p.window.height = p.gameHeight * p.scale;
  // Factor 3 makes the window 2064 wide; on a 1920-wide screen the negative margin clamps to 0,
  // leaving the window at the screen's left edge.
  p.window.x = screen.x + std::max(0, (screen.width - p.window.width) / 2);
  p.window.y = screen.y + std::max(0, (screen.height - p.window.height) / 2);
  return p;
}

void WindowToGame(const TWindowPlacement& placement, int windowX, int windowY, int& gameX,
                  int& gameY) {
  int scale = std::max(placement.scale, 1);
  // With offsetX 272 and scale 2, window x 271 gives FloorDiv(-1, 2) = -1, off the picture, where
  // truncating division would give column 0.
  gameX = FloorDiv(windowX - placement.offsetX, scale);
  gameY = FloorDiv(windowY - placement.offsetY, scale);
}

}  // namespace platform
