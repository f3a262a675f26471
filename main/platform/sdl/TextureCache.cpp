/*
 * Turns pictures into GL textures, one per picture address, alpha mode and gamma, and makes one GL
 * sampler per distinct sampler settings. Each entry holds a weak reference to its picture. An
 * expired entry is refilled when a new picture takes the same address, and Sweep deletes the rest.
 * generation_ rises whenever the texels behind an existing texture name change or a name is freed.
 * Mipmaps are built on the CPU by halving, the first time a texture is asked for reduced. Each
 * entry also keeps, per row, the span of texels with non-zero alpha.
 */
#include "platform/sdl/TextureCache.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace platform {

namespace {

// A fully transparent row keeps {width, -1}, and first > last marks it empty; its second loop
// never runs. Example: a row with alphas 0, 5, 0, 7 gives {1, 3}.
std::vector<TTexelSpan> SpansOf(const std::vector<uint8_t>& texels, int width, int height) {
  std::vector<TTexelSpan> spans(static_cast<size_t>(height), TTexelSpan{width, -1});
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = texels.data() + static_cast<size_t>(y) * width * 4;
    TTexelSpan& span = spans[static_cast<size_t>(y)];
    for (int x = 0; x < width; ++x)
      if (row[x * 4 + 3] != 0) {
        span.first = x;
        break;
      }
    for (int x = width - 1; x >= span.first; --x)
      if (row[x * 4 + 3] != 0) {
        span.last = x;
        break;
      }
  }
  return spans;
}

}  // namespace

// Combines the picture address with gamma, then alpha. Gamma is normalized before any Key is
// built, so equal lookups hash alike.
size_t TTextureCache::KeyHash::operator()(const Key& key) const {
  size_t h = std::hash<const void*>()(key.picture);
  h ^= std::hash<float>()(key.gamma) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
  return h ^ (static_cast<size_t>(key.alpha) << 1);
}

// Without either extension the limit is not queried, and Sampler sets anisotropy only when the
// limit is above 1.
TTextureCache::TTextureCache() {
  if (gl::HasExtension("GL_EXT_texture_filter_anisotropic") ||
      gl::HasExtension("GL_ARB_texture_filter_anisotropic"))
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &maxAnisotropy_);
}

TTextureCache::~TTextureCache() {
  for (auto& [key, entry] : entries_) glDeleteTextures(1, &entry.texture);
  for (auto& [settings, sampler] : samplers_) glDeleteSamplers(1, &sampler);
}

GLuint TTextureCache::Texture(const TPicture& picture, TGLTextureImageAlpha alpha, float gamma,
                              bool reduced) {
  // Empty or zero-sized pictures give 0. `!(gamma > 0)` also catches NaN, and Spans applies the
  // same normalization so both build the same key.
  if (!picture || picture->Width <= 0 || picture->Height <= 0) return 0;
  if (!(gamma > 0)) gamma = 1;
  Key key{picture.get(), alpha, gamma};
  auto it = entries_.find(key);
  // An expired entry at this address belonged to a picture that is gone.
  if (it == entries_.end() || it->second.picture.expired()) {
    std::vector<uint8_t> texels = PrepareTexels(*picture, alpha, gamma);
    // A refilled entry reuses its texture name. generation_ rises because the texels behind that
    // name change, and the new entry's mipmaps flag is false, so a reduced request rebuilds them.
    GLuint texture = it != entries_.end() ? it->second.texture : 0;
    if (texture) ++generation_;
    if (!texture) glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // RGBA8 rows are always a multiple of 4 bytes, so an alignment of 4 adds no padding.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, picture->Width, picture->Height, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, texels.data());
    // Level 0 alone is a complete texture, whatever filter samples it,
    // until the mipmaps are built.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    it = entries_
             .insert_or_assign(key, Entry{picture, texture, false,
                                          SpansOf(texels, picture->Width, picture->Height)})
             .first;
  }
  Entry& entry = it->second;
  if (reduced && !entry.mipmaps) {
    // Made here rather than by glGenerateMipmap: on Mesa's software
    // renderer its first call sets up a drawing pass of its own, tens of
    // milliseconds that would fall on the frame where the first picture is
    // shown reduced.
    std::vector<uint8_t> level = PrepareTexels(*picture, alpha, gamma);
    int width = picture->Width, height = picture->Height, index = 0;
    glBindTexture(GL_TEXTURE_2D, entry.texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // Example: 5 × 3 halves to 2 × 1 at level 1, then to 1 × 1 at level 2, so MAX_LEVEL becomes 2.
    while (width > 1 || height > 1) {
      level = HalveTexels(level, width, height);
      width = std::max(1, width / 2);
      height = std::max(1, height / 2);
      glTexImage2D(GL_TEXTURE_2D, ++index, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                   level.data());
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, index);
    entry.mipmaps = true;
    ++mipmapsBuilt_;
    ++generation_;
  }
  return entry.texture;
}

// A lookup only, never an upload: it returns null until Texture has made the entry for the same
// alpha and gamma, and again once the picture is gone.
const std::vector<TTexelSpan>* TTextureCache::Spans(const TPicture& picture,
                                                    TGLTextureImageAlpha alpha, float gamma) const {
  if (!picture) return nullptr;
  if (!(gamma > 0)) gamma = 1;
  auto it = entries_.find(Key{picture.get(), alpha, gamma});
  if (it == entries_.end() || it->second.picture.expired()) return nullptr;
  return &it->second.spans;
}

// A linear search over the samplers made so far. Each new settings value makes one sampler, kept
// until destruction. kMin is indexed by settings.min, which selects one of its six filters.
// Anisotropic sampling is capped at 2.
GLuint TTextureCache::Sampler(const TSamplerSettings& settings) {
  for (auto& [known, sampler] : samplers_)
    if (known == settings) return sampler;
  static constexpr GLenum kMin[] = {GL_NEAREST,
                                    GL_LINEAR,
                                    GL_NEAREST_MIPMAP_NEAREST,
                                    GL_LINEAR_MIPMAP_NEAREST,
                                    GL_NEAREST_MIPMAP_LINEAR,
                                    GL_LINEAR_MIPMAP_LINEAR};
  GLuint sampler = 0;
  glGenSamplers(1, &sampler);
  glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER,
                      settings.mag == maNearest ? GL_NEAREST : GL_LINEAR);
  glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(kMin[settings.min]));
  GLint wrap = settings.clampToEdge ? GL_CLAMP_TO_EDGE : GL_REPEAT;
  glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, wrap);
  glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, wrap);
  if (maxAnisotropy_ > 1)
    glSamplerParameterf(sampler, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                        settings.anisotropic ? std::min(2.0f, maxAnisotropy_) : 1.0f);
  samplers_.emplace_back(settings, sampler);
  return sampler;
}

// Deletes the texture of each entry whose picture has expired; every deletion raises generation_.
void TTextureCache::Sweep() {
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (it->second.picture.expired()) {
      glDeleteTextures(1, &it->second.texture);
      it = entries_.erase(it);
      ++generation_;
    } else {
      ++it;
    }
  }
}

}  // namespace platform
