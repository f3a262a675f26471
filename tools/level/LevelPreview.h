// The whole-level preview: the level's objects built by the game's own
// loader, then drawn in software by the renderer's rules - the same
// pictures, colour keys, replace mode, alpha tests, filters (linear
// enlargement, mipmapped reduction, edges clamped) and order (depth, then
// creation) - onto the viewer's background colour.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Scene.h"
#include "uGameManager.h"

class TGameObjectList;

namespace leveltools {

struct TImage {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;  // rows from the top

  uint8_t* At(int x, int y) { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
  const uint8_t* At(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

// A rectangle of the world at a scale: pixel (0, 0) has its top-left corner
// at (left, top), and each pixel is 1 / scale units wide and high.
struct TPreviewArea {
  double left = 0, top = 0;
  double scale = 32;  // pixels a unit
  int width = 0, height = 0;
};

// The player's start and the line at which a level ends, as the game has
// them (every object stands half a unit off the grid, the player too).
inline constexpr float kStartX = 0.5f, kStartY = kPlayerStartY, kEndY = kLevelEndY;
// Beyond this many pixels a side the preview is refused.
inline constexpr int kMaxPreviewSide = 16384;

// Loads the level held in `bytes` into `list` with the game's loader, which
// stops at the first error as in the game; returns that error's message, or
// "" when everything loaded.
std::string LoadLevelObjects(const std::string& bytes, TGameObjectList& list);

// Every visible sprite under `world` and the two marks, at `scale`. Raises
// std::runtime_error when the picture would pass kMaxPreviewSide.
TPreviewArea LevelArea(const platform::TGLBaseSceneObject& world, double scale);

// The sprites under `world`, drawn over `background` (RGBA as the viewer
// keeps it).
TImage DrawWorld(const platform::TGLBaseSceneObject& world, uint32_t background,
                 const TPreviewArea& area);

// The player's start (a ring and a cross) and the end line (dashed).
void DrawMarks(TImage& image, const TPreviewArea& area);

// Raises std::runtime_error when the file cannot be written.
void WritePng(const TImage& image, const std::string& path);

}  // namespace leveltools
