/*
 * Builds one alpha texture holding every glyph of a font description's code range. A glyph source
 * renders each code, and the constructor packs the bitmaps into rows of a 512-texel-wide atlas. It
 * then copies their coverage in, records each glyph's metrics and texture coordinates, and uploads
 * the result to GL. Glyph finds a code by its offset from the range's first code. KeyOf turns a
 * description into a string, so equal descriptions give equal keys.
 */
#include "platform/sdl/FontAtlas.h"

#include <algorithm>

#include "platform/sdl/GlyphSource.h"

namespace platform {

namespace {

constexpr int kAtlasWidth = 512;
constexpr int kPadding = 1;  // empty texels around each glyph so smooth sampling stays inside it

}  // namespace

std::string TFontAtlas::KeyOf(const TGLBitmapFont& font) {
  // Fields are joined with '|', and each flag becomes a letter or '-'; a 16-pixel bold font for
  // codes 32 to 255 gives Name|16|b--|32|255.
  return font.FontName + '|' + std::to_string(font.CharHeight) + '|' + (font.Bold ? 'b' : '-') +
         (font.Italic ? 'i' : '-') + (font.RussianCharset ? 'r' : '-') + '|' +
         std::to_string(font.RangeStart) + '|' + std::to_string(font.RangeStop);
}

TFontAtlas::TFontAtlas(const TGLBitmapFont& font) {
  // Both ends are clamped to byte codes. A stop below the start leaves no glyphs, so Glyph returns
  // null for every code.
  first_ = std::clamp(font.RangeStart, 0, 255);
  int last = std::clamp(font.RangeStop, 0, 255);

  TGlyphSource source(font);
  filePath_ = source.FilePath();
  ascender_ = source.Ascender();
  lineHeight_ = source.LineHeight();

  // Render every glyph, then pack them row by row into the atlas.
  std::vector<TGlyphBitmap> bitmaps(last >= first_ ? static_cast<size_t>(last - first_ + 1) : 0);
  glyphs_.assign(bitmaps.size(), TGlyph{});
  for (size_t i = 0; i < bitmaps.size(); ++i)
    glyphs_[i].present =
        source.Render(static_cast<unsigned char>(first_ + static_cast<int>(i)), bitmaps[i]);
  int x = kPadding, y = kPadding, rowHeight = 0;
  std::vector<std::pair<int, int>> places(bitmaps.size());
  for (size_t i = 0; i < bitmaps.size(); ++i) {
    const TGlyphBitmap& b = bitmaps[i];
    // Glyphs with no bitmap, such as a space, keep their metrics but take no texels.
    if (!glyphs_[i].present || b.width == 0) continue;
    // A glyph that would cross the right edge starts a new row. That row sits below the tallest
    // glyph of the current row, with one texel of padding between.
    if (x + b.width + kPadding > kAtlasWidth) {
      x = kPadding;
      y += rowHeight + kPadding;
      rowHeight = 0;
    }
    places[i] = {x, y};
    x += b.width + kPadding;
    rowHeight = std::max(rowHeight, b.height);
  }
  int height = 1;
  while (height < y + rowHeight + kPadding) height *= 2;
  std::vector<uint8_t> atlas(static_cast<size_t>(kAtlasWidth) * height, 0);
  for (size_t i = 0; i < bitmaps.size(); ++i) {
    const TGlyphBitmap& b = bitmaps[i];
    TGlyph& g = glyphs_[i];
    if (!g.present) continue;
    g.left = b.left;
    g.top = b.top;
    // A glyph wider than a row minus its padding is cut to 510 texels, so its copy stays inside
    // its row.
    g.width = std::min(b.width, kAtlasWidth - 2 * kPadding);
    g.height = b.height;
    g.advance = b.advance;
    auto [px, py] = places[i];
    for (int row = 0; row < g.height; ++row)
      std::copy_n(&b.coverage[static_cast<size_t>(row) * b.width], g.width,
                  &atlas[static_cast<size_t>(py + row) * kAtlasWidth + px]);
    g.u0 = static_cast<float>(px) / kAtlasWidth;
    g.v0 = static_cast<float>(py) / height;
    g.u1 = static_cast<float>(px + g.width) / kAtlasWidth;
    g.v1 = static_cast<float>(py + g.height) / height;
  }

  glGenTextures(1, &texture_);
  glBindTexture(GL_TEXTURE_2D, texture_);
  // Coverage becomes alpha over white, so the text colour tints it.
  if (gl::Profile().textureSwizzle) {
    // One-byte texels: rows are read tightly packed, and the default unpack alignment of 4 is
    // restored afterwards.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, kAtlasWidth, height, 0, GL_RED, GL_UNSIGNED_BYTE,
                 atlas.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    const GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
  } else {
    std::vector<uint8_t> white(atlas.size() * 4, 255);
    for (size_t i = 0; i < atlas.size(); ++i) white[i * 4 + 3] = atlas[i];
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kAtlasWidth, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 white.data());
  }
  // With only level 0, the texture is complete without mipmaps under GL's default minifying
  // filter.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
}

TFontAtlas::~TFontAtlas() { glDeleteTextures(1, &texture_); }

const TGlyph* TFontAtlas::Glyph(unsigned char code) const {
  int i = code - first_;
  if (i < 0 || i >= static_cast<int>(glyphs_.size())) return nullptr;
  return &glyphs_[static_cast<size_t>(i)];
}

}  // namespace platform
