// How a material shows on screen: the alpha test, the blending, the texture
// mode's colour and the filter a picture is reduced with. Shared by the
// renderer and the level preview, so both draw a sprite by the same rules.
#pragma once

#include <cstdint>

#include "platform/Scene.h"

namespace platform {

// What an untextured rectangle shows: the material's default diffuse grey.
inline constexpr float kMaterialGrey = 0.8f;

enum class TBlend : uint8_t { Opaque, Additive, Transparency, Modulate };

// How a texel t becomes the drawn colour, given the quad's colour c.
enum TTexMode : int32_t {
  kUntextured,  // c
  kReplace,     // t
  kDecal,       // rgb = mix(c, t, t.a), alpha = c.a
  kModulate,    // c * t
  kBlend,       // rgb = c * (1 - t) (black environment colour), alpha = c.a * t.a
};

struct TMaterialLook {
  TBlend blend = TBlend::Opaque;
  // Drawn only where round(alpha * 255) >= alphaRef; -1: everywhere.
  int alphaRef = -1;
};
TMaterialLook LookOf(TBlendingMode mode);

TTexMode TexModeOf(TGLTextureMode mode);

// A colour whose channels run from 0 to `one`.
struct TShade {
  float r, g, b, a;
};
// The colour `mode` draws for texel `t` over the quad's colour `c`; the
// drawing programs compute the same in GLSL, with `one` = 1.
TShade ShadeTexel(TTexMode mode, const TShade& c, const TShade& t, float one);

// The reduction filter and anisotropy a picture `width` x `height` texels
// large takes, shown `pixelsX` x `pixelsY` pixels large.
struct TReduction {
  TGLMinFilter min;
  bool anisotropic;
};
TReduction ReductionOf(const TGLTexture& texture, int width, int height, double pixelsX,
                       double pixelsY);

}  // namespace platform
