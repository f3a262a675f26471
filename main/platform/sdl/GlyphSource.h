// The glyphs of a font description, drawn by FreeType from the file found
// for it (FontFiles.h: name, bold, italic, and Cyrillic for a Russian
// character set), with the best sans-serif file as a second choice for
// glyphs the first lacks. The game's bitmap font packs them into a texture;
// its message boxes paint them on their own pixels.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Scene.h"

namespace platform {

// One glyph's coverage, 0 (none) to 255 (full), rows from the top.
struct TGlyphBitmap {
  int width = 0, height = 0;
  int left = 0, top = 0;  // offset from the pen; top measured up from the baseline
  float advance = 0;      // pixels to the next pen position
  std::vector<uint8_t> coverage;
};

class TGlyphSource {
 public:
  // Raises platform::Exception when no usable font file is found.
  explicit TGlyphSource(const TGLBitmapFont& font);
  ~TGlyphSource();
  TGlyphSource(const TGlyphSource&) = delete;
  TGlyphSource& operator=(const TGlyphSource&) = delete;

  // The glyph of an 8-bit Windows-1251 code; false when no file has one (and
  // for control codes).
  bool Render(unsigned char code, TGlyphBitmap& out);

  int Ascender() const { return ascender_; }
  int Descender() const { return descender_; }  // pixels below the baseline, positive
  int LineHeight() const { return lineHeight_; }
  // The file of the first choice.
  const std::string& FilePath() const { return filePath_; }

 private:
  struct Faces;
  std::unique_ptr<Faces> faces_;
  int ascender_ = 0, descender_ = 0, lineHeight_ = 0;
  std::string filePath_;
};

}  // namespace platform
