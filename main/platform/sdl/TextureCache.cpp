#include "platform/sdl/TextureCache.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace platform {

std::vector<uint8_t> PrepareTexels(const TImageData& picture, TGLTextureImageAlpha alpha, float gamma) {
  std::vector<uint8_t> texels = picture.Pixels;
  if (picture.Width <= 0 || picture.Height <= 0) return texels;
  if (alpha == tiaOpaque) {
    for (size_t i = 3; i < texels.size(); i += 4) texels[i] = 255;
  } else if (alpha == tiaTopLeftPointColorTransparent || alpha == tiaBottomRightPointColorTransparent) {
    // The first texel of the texture data is the bottom-left pixel as displayed.
    int keyX = alpha == tiaTopLeftPointColorTransparent ? 0 : picture.Width - 1;
    const uint8_t* key = picture.PixelAt(keyX, picture.Height - 1);
    uint8_t r = key[0], g = key[1], b = key[2];
    for (size_t i = 0; i + 3 < texels.size(); i += 4)
      texels[i + 3] = (texels[i] == r && texels[i + 1] == g && texels[i + 2] == b) ? 0 : 255;
  }
  if (gamma > 0 && gamma != 1) {
    uint8_t table[256];
    for (int c = 0; c < 256; ++c)
      table[c] = static_cast<uint8_t>(std::lround(255.0 * std::pow(c / 255.0, 1.0 / gamma)));
    for (size_t i = 0; i + 3 < texels.size(); i += 4)
      for (size_t k = 0; k < 3; ++k) texels[i + k] = table[texels[i + k]];
  }
  return texels;
}

std::vector<uint8_t> HalveTexels(const std::vector<uint8_t>& texels, int width, int height) {
  const int w = std::max(1, width / 2), h = std::max(1, height / 2);
  std::vector<uint8_t> half(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  auto at = [&](int x, int y, int c) {
    return texels[(static_cast<size_t>(std::min(y, height - 1)) * static_cast<size_t>(width) +
                   static_cast<size_t>(std::min(x, width - 1))) * 4 + static_cast<size_t>(c)];
  };
  uint8_t* out = half.data();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 4; ++c)
        *out++ = static_cast<uint8_t>((at(2 * x, 2 * y, c) + at(2 * x + 1, 2 * y, c) + at(2 * x, 2 * y + 1, c) +
                                       at(2 * x + 1, 2 * y + 1, c) + 2) / 4);
  return half;
}

size_t TTextureCache::KeyHash::operator()(const Key& key) const {
  size_t h = std::hash<const void*>()(key.picture);
  h ^= std::hash<float>()(key.gamma) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
  return h ^ (static_cast<size_t>(key.alpha) << 1);
}

TTextureCache::TTextureCache() {
  if (gl::HasExtension("GL_EXT_texture_filter_anisotropic") || gl::HasExtension("GL_ARB_texture_filter_anisotropic"))
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &maxAnisotropy_);
}

TTextureCache::~TTextureCache() {
  for (auto& [key, entry] : entries_) glDeleteTextures(1, &entry.texture);
  for (auto& [settings, sampler] : samplers_) glDeleteSamplers(1, &sampler);
}

GLuint TTextureCache::Texture(const TPicture& picture, TGLTextureImageAlpha alpha, float gamma, bool reduced) {
  if (!picture || picture->Width <= 0 || picture->Height <= 0) return 0;
  if (!(gamma > 0)) gamma = 1;
  Key key{picture.get(), alpha, gamma};
  auto it = entries_.find(key);
  // An expired entry at this address belonged to a picture that is gone.
  if (it == entries_.end() || it->second.picture.expired()) {
    std::vector<uint8_t> texels = PrepareTexels(*picture, alpha, gamma);
    GLuint texture = it != entries_.end() ? it->second.texture : 0;
    if (!texture) glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, picture->Width, picture->Height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 texels.data());
    // Level 0 alone is a complete texture, whatever filter samples it,
    // until the mipmaps are built.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    it = entries_.insert_or_assign(key, Entry{picture, texture, false}).first;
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
    while (width > 1 || height > 1) {
      level = HalveTexels(level, width, height);
      width = std::max(1, width / 2);
      height = std::max(1, height / 2);
      glTexImage2D(GL_TEXTURE_2D, ++index, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, level.data());
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, index);
    entry.mipmaps = true;
    ++mipmapsBuilt_;
  }
  return entry.texture;
}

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
  glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, settings.mag == maNearest ? GL_NEAREST : GL_LINEAR);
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

void TTextureCache::Sweep() {
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (it->second.picture.expired()) {
      glDeleteTextures(1, &it->second.texture);
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace platform
