// A bitmap font made from a system font: fontconfig picks the file that best
// matches the description (name, bold, italic, and Cyrillic for a Russian
// character set), FreeType renders the glyphs of the Windows-1251 codes in
// the font's range into one texture.
#pragma once

#include <string>
#include <vector>

#include "platform/Scene.h"
#include "platform/sdl/GlApi.h"

namespace platform {

struct TGlyph {
  bool present = false;
  int left = 0, top = 0;  // bitmap offset from the pen, top measured up from the baseline
  int width = 0, height = 0;
  float advance = 0;
  float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
};

class TFontAtlas {
 public:
  // Needs the GL context current, also for the destructor. Raises
  // platform::Exception when no usable font file is found.
  explicit TFontAtlas(const TGLBitmapFont& font);
  ~TFontAtlas();
  TFontAtlas(const TFontAtlas&) = delete;
  TFontAtlas& operator=(const TFontAtlas&) = delete;

  // The glyph of an 8-bit code; null outside the font's range.
  const TGlyph* Glyph(unsigned char code) const;
  GLuint Texture() const { return texture_; }
  int Ascender() const { return ascender_; }
  int LineHeight() const { return lineHeight_; }
  const std::string& FilePath() const { return filePath_; }

  // The cache key of a font description.
  static std::string KeyOf(const TGLBitmapFont& font);

 private:
  std::vector<TGlyph> glyphs_;  // indexed by code - first_
  int first_ = 0;
  int ascender_ = 0, lineHeight_ = 0;
  GLuint texture_ = 0;
  std::string filePath_;
};

}  // namespace platform
