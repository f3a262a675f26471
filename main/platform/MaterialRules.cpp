#include "platform/MaterialRules.h"

#include <cmath>

namespace platform {

TMaterialLook LookOf(TBlendingMode mode) {
  switch (mode) {
    case bmOpaque:
      return {TBlend::Opaque, -1};
    case bmAlphaTest50:
      return {TBlend::Opaque, 128};  // alpha >= 0.5
    case bmAlphaTest100:
      return {TBlend::Opaque, 255};  // alpha >= 1.0
    case bmTransparency:
      return {TBlend::Transparency, 1};  // alpha > 0
    case bmAdditive:
      return {TBlend::Additive, 1};
    case bmModulate:
      return {TBlend::Modulate, -1};
  }
  return {};
}

TTexMode TexModeOf(TGLTextureMode mode) {
  switch (mode) {
    case tmReplace:
      return kReplace;
    case tmDecal:
      return kDecal;
    case tmModulate:
      return kModulate;
    case tmBlend:
      return kBlend;
  }
  return kUntextured;
}

TShade ShadeTexel(TTexMode mode, const TShade& c, const TShade& t, float one) {
  switch (mode) {
    case kUntextured:
      return c;
    case kReplace:
      return t;
    case kDecal:
      return {c.r + (t.r - c.r) * t.a / one, c.g + (t.g - c.g) * t.a / one,
              c.b + (t.b - c.b) * t.a / one, c.a};
    case kModulate:
      return {c.r * t.r / one, c.g * t.g / one, c.b * t.b / one, c.a * t.a / one};
    case kBlend:
      return {c.r * (one - t.r) / one, c.g * (one - t.g) / one, c.b * (one - t.b) / one,
              c.a * t.a / one};
  }
  return c;
}

TReduction ReductionOf(const TGLTexture& texture, int width, int height, double pixelsX,
                       double pixelsY) {
  // A picture shown at least as large as it is never takes the reduction
  // filter: skipping the mipmaps there draws the same pixels for less work,
  // and they are not even built until the picture is shown smaller.
  // Anisotropy only refines reduction too, and some drivers (Mesa's
  // llvmpipe) let it smooth a nearest-pixel enlargement, blurring the
  // pixel-art figures: it goes with the mipmaps.
  if (width <= std::fabs(pixelsX) && height <= std::fabs(pixelsY)) return {miLinear, false};
  return {texture.MinFilter, texture.FilteringQuality == tfAnisotropic};
}

}  // namespace platform
