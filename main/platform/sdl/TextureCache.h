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
#include "platform/Texels.h"
#include "platform/sdl/GlApi.h"

namespace platform {

struct TSamplerSettings {
  TGLMagFilter mag = maLinear;
  TGLMinFilter min = miLinearMipmapLinear;
  bool anisotropic = false;
  bool clampToEdge = false;  // otherwise the picture repeats beyond its edges
  bool operator==(const TSamplerSettings&) const = default;
};

// Where a row of a texture holds texels that are not wholly transparent:
// columns first to last; first > last when there are none.
struct TTexelSpan {
  int first, last;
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
  GLuint Texture(const TPicture& picture, TGLTextureImageAlpha alpha, float gamma,
                 bool reduced = false);
  // For each row of a texture made by Texture, from the top: where its
  // alpha is not 0. Null when the texture is not made.
  const std::vector<TTexelSpan>* Spans(const TPicture& picture, TGLTextureImageAlpha alpha,
                                       float gamma) const;
  // Mipmap sets built so far, for tests.
  size_t MipmapsBuilt() const { return mipmapsBuilt_; }
  GLuint Sampler(const TSamplerSettings& settings);
  // Frees the textures of pictures nobody holds any more.
  void Sweep();
  size_t Count() const { return entries_.size(); }
  // Changes whenever the texels behind a texture name may have changed (a
  // name freed or filled again, mipmaps added), so that a picture drawn
  // from the textures earlier can tell it may be out of date.
  uint64_t Generation() const { return generation_; }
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
    std::vector<TTexelSpan> spans;
  };

  std::unordered_map<Key, Entry, KeyHash> entries_;
  std::vector<std::pair<TSamplerSettings, GLuint>> samplers_;
  float maxAnisotropy_ = 1;
  size_t mipmapsBuilt_ = 0;
  uint64_t generation_ = 0;
};

}  // namespace platform
