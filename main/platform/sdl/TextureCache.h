// GPU textures for pictures. A texture is made from a picture together with
// the two settings that change its texels (where the alpha comes from, and
// the gamma); pictures are shared by content, so objects showing the same
// picture the same way share one texture. Filtering lives in sampler objects,
// so the same texture can be drawn sharp by one object and smooth by another.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/Scene.h"
#include "platform/sdl/GlApi.h"

namespace platform {

// The texels a picture becomes: RGBA rows from the top of the picture down.
// The colour key is looked up in the untouched picture (bottom-left or
// bottom-right pixel as displayed); pixels of exactly its red, green and blue
// get alpha 0, all others alpha 255. Gamma then maps each colour channel c to
// round(255 * (c / 255) ^ (1 / gamma)); gamma 1 (or not positive) changes nothing.
std::vector<uint8_t> PrepareTexels(const TImageData& picture, TGLTextureImageAlpha alpha, float gamma);

// The next smaller mipmap level of RGBA texels: half the width and height
// (at least 1), each texel the rounded mean of the 2 x 2 texels it covers
// (the last row or column repeated where a size is odd).
std::vector<uint8_t> HalveTexels(const std::vector<uint8_t>& texels, int width, int height);

struct TSamplerSettings {
  TGLMagFilter mag = maLinear;
  TGLMinFilter min = miLinearMipmapLinear;
  bool anisotropic = false;
  bool clampToEdge = false;  // otherwise the picture repeats beyond its edges
  bool operator==(const TSamplerSettings&) const = default;
};

class TTextureCache {
 public:
  // Needs the GL context current, also for the destructor.
  TTextureCache();
  ~TTextureCache();
  TTextureCache(const TTextureCache&) = delete;
  TTextureCache& operator=(const TTextureCache&) = delete;

  // The texture of a picture with these settings, built on first use; 0 for
  // no picture. Its mipmaps are built the first time it is asked for
  // `reduced` (drawn smaller than its size, through a mipmap filter): most
  // pictures are never reduced, and building them is the longest part of
  // making a texture on this kind of machine.
  GLuint Texture(const TPicture& picture, TGLTextureImageAlpha alpha, float gamma, bool reduced = false);
  // Mipmap sets built so far, for tests.
  size_t MipmapsBuilt() const { return mipmapsBuilt_; }
  GLuint Sampler(const TSamplerSettings& settings);
  // Frees the textures of pictures nobody holds any more.
  void Sweep();
  size_t Count() const { return entries_.size(); }
  bool Anisotropy() const { return maxAnisotropy_ > 1; }

 private:
  struct Key {
    const TImageData* picture;
    TGLTextureImageAlpha alpha;
    float gamma;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    size_t operator()(const Key& key) const;
  };
  struct Entry {
    std::weak_ptr<const TImageData> picture;  // expired = the texture can go
    GLuint texture = 0;
    bool mipmaps = false;
  };

  std::unordered_map<Key, Entry, KeyHash> entries_;
  std::vector<std::pair<TSamplerSettings, GLuint>> samplers_;
  float maxAnisotropy_ = 1;
  size_t mipmapsBuilt_ = 0;
};

}  // namespace platform
