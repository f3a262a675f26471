/*
 * Turns a picture's pixels into texture bytes. PrepareTexels copies the pixels, sets alpha by the
 * chosen mode, then applies gamma; HalveTexels averages one RGBA level into the next smaller one.
 * The colour key is compared before gamma, on the untouched channel values.
 */
#include "platform/Texels.h"

#include <algorithm>
#include <cmath>

namespace platform {

std::vector<uint8_t> PrepareTexels(const TImageData& picture, TGLTextureImageAlpha alpha,
                                   float gamma) {
  std::vector<uint8_t> texels = picture.Pixels;
  // An empty picture comes back as its copied pixels, untouched.
  if (picture.Width <= 0 || picture.Height <= 0) return texels;
  if (alpha == tiaOpaque) {
    for (size_t i = 3; i < texels.size(); i += 4) texels[i] = 255;
  } else if (alpha == tiaTopLeftPointColorTransparent ||
             alpha == tiaBottomRightPointColorTransparent) {
    // The first texel of the texture data is the bottom-left pixel as displayed.
    int keyX = alpha == tiaTopLeftPointColorTransparent ? 0 : picture.Width - 1;
    const uint8_t* key = picture.PixelAt(keyX, picture.Height - 1);
    uint8_t r = key[0], g = key[1], b = key[2];
    for (size_t i = 0; i + 3 < texels.size(); i += 4)
      texels[i + 3] = (texels[i] == r && texels[i + 1] == g && texels[i + 2] == b) ? 0 : 255;
  }
  if (gamma > 0 && gamma != 1) {
    // Built once per call. With gamma 2, channel 64 maps to 255·sqrt(64/255) ≈ 127.75, stored as
    // 128.
    uint8_t table[256];
    for (int c = 0; c < 256; ++c)
      table[c] = static_cast<uint8_t>(std::lround(255.0 * std::pow(c / 255.0, 1.0 / gamma)));
    for (size_t i = 0; i + 3 < texels.size(); i += 4)
      for (size_t k = 0; k < 3; ++k) texels[i + k] = table[texels[i + k]];
  }
  return texels;
}

std::vector<uint8_t> HalveTexels(const std::vector<uint8_t>& texels, int width, int height) {
  // Width 5 gives 2, and the fifth column is dropped; width 1 stays 1.
  const int w = std::max(1, width / 2), h = std::max(1, height / 2);
  std::vector<uint8_t> half(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  // Clamping repeats the last row or column. For width 1, x = 1 reads column 0.
  auto at = [&](int x, int y, int c) {
    return texels[(static_cast<size_t>(std::min(y, height - 1)) * static_cast<size_t>(width) +
                   static_cast<size_t>(std::min(x, width - 1))) *
                      4 +
                  static_cast<size_t>(c)];
  };
  uint8_t* out = half.data();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 4; ++c)
        *out++ = static_cast<uint8_t>((at(2 * x, 2 * y, c) + at(2 * x + 1, 2 * y, c) +
                                       at(2 * x, 2 * y + 1, c) + at(2 * x + 1, 2 * y + 1, c) + 2) /
                                      4);
  return half;
}

}  // namespace platform
