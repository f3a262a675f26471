// The font files the game ships, for the systems whose fonts it brings along.
#include "platform/sdl/FontFiles.h"

namespace platform {

const char* ShippedFaceFileName(const TGLBitmapFont& font) {
  if (font.Bold) return font.Italic ? "DejaVuSans-BoldOblique.ttf" : "DejaVuSans-Bold.ttf";
  return font.Italic ? "DejaVuSans-Oblique.ttf" : "DejaVuSans.ttf";
}

}  // namespace platform
