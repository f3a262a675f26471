// The texels a picture becomes on screen, as plain bytes: the colour key and
// gamma applied, and the smaller levels of a reduced picture. Shared by the
// renderer and the level preview, so both show a picture the same way.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Graphics.h"
#include "platform/Scene.h"

namespace platform {

// The texels a picture becomes: RGBA rows from the top of the picture down.
// The colour key is looked up in the untouched picture (bottom-left or
// bottom-right pixel as displayed); pixels of exactly its red, green and blue
// get alpha 0, all others alpha 255. Gamma then maps each colour channel c to
// round(255 * (c / 255) ^ (1 / gamma)); gamma 1 (or not positive) changes nothing.
std::vector<uint8_t> PrepareTexels(const TImageData& picture, TGLTextureImageAlpha alpha,
                                   float gamma);

// The next smaller mipmap level of RGBA texels: half the width and height
// (at least 1), each texel the rounded mean of the 2 x 2 texels it covers
// (the last row or column repeated where a size is odd).
std::vector<uint8_t> HalveTexels(const std::vector<uint8_t>& texels, int width, int height);

}  // namespace platform
