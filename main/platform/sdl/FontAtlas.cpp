#include "platform/sdl/FontAtlas.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <memory>

#include "platform/Classes.h"
#include "platform/Errors.h"

namespace platform {

namespace {

constexpr int kAtlasWidth = 512;
constexpr int kPadding = 1;  // empty texels around each glyph so smooth sampling stays inside it

struct FontFile {
  std::string path;
  int index = 0;
  bool hasMatrix = false;
  FT_Matrix matrix{0x10000, 0, 0, 0x10000};
  bool embolden = false;
};

// Asks fontconfig for the installed font closest to the description; when
// the family is missing it ranks by style and language, which gives a bold
// oblique sans with Cyrillic here. A style the file lacks comes back as a
// slant matrix or an embolden flag, applied when rendering.
bool MatchFont(const std::string& family, const TGLBitmapFont& font, FontFile& out) {
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, font.Bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, font.Italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddDouble(pattern, FC_PIXEL_SIZE, font.CharHeight);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  if (font.RussianCharset) {
    FcLangSet* langs = FcLangSetCreate();
    FcLangSetAdd(langs, reinterpret_cast<const FcChar8*>("ru"));
    FcPatternAddLangSet(pattern, FC_LANG, langs);
    FcLangSetDestroy(langs);
  }
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return false;
  FcChar8* file = nullptr;
  bool found = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file;
  if (found) {
    out.path = reinterpret_cast<const char*>(file);
    FcPatternGetInteger(match, FC_INDEX, 0, &out.index);
    FcMatrix* m = nullptr;
    if (FcPatternGetMatrix(match, FC_MATRIX, 0, &m) == FcResultMatch && m) {
      out.hasMatrix = true;
      out.matrix = {static_cast<FT_Fixed>(m->xx * 0x10000), static_cast<FT_Fixed>(m->xy * 0x10000),
                    static_cast<FT_Fixed>(m->yx * 0x10000), static_cast<FT_Fixed>(m->yy * 0x10000)};
    }
    FcBool embolden = FcFalse;
    if (FcPatternGetBool(match, FC_EMBOLDEN, 0, &embolden) == FcResultMatch) out.embolden = embolden;
  }
  FcPatternDestroy(match);
  return found;
}

struct FreeType {
  FT_Library library = nullptr;
  FreeType() {
    if (FT_Init_FreeType(&library)) throw Exception("FreeType cannot start");
  }
  ~FreeType() { FT_Done_FreeType(library); }
};

struct Face {
  FT_Face face = nullptr;
  FontFile file;
  ~Face() {
    if (face) FT_Done_Face(face);
  }
};

std::unique_ptr<Face> OpenFace(FT_Library library, const FontFile& file, int pixelHeight) {
  auto face = std::make_unique<Face>();
  face->file = file;
  if (FT_New_Face(library, file.path.c_str(), file.index, &face->face)) return nullptr;
  if (FT_Set_Pixel_Sizes(face->face, 0, static_cast<FT_UInt>(pixelHeight))) return nullptr;
  if (file.hasMatrix) FT_Set_Transform(face->face, &face->file.matrix, nullptr);
  return face;
}

struct Bitmap {
  int width = 0, height = 0, left = 0, top = 0;
  float advance = 0;
  std::vector<uint8_t> coverage;
};

bool Render(Face& face, uint32_t codePoint, Bitmap& out) {
  FT_UInt index = FT_Get_Char_Index(face.face, codePoint);
  if (index == 0) return false;
  FT_Int32 flags = FT_LOAD_DEFAULT | (face.file.hasMatrix ? FT_LOAD_NO_BITMAP : 0);
  if (FT_Load_Glyph(face.face, index, flags)) return false;
  FT_GlyphSlot slot = face.face->glyph;
  if (face.file.embolden) FT_GlyphSlot_Embolden(slot);
  if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL)) return false;
  const FT_Bitmap& bitmap = slot->bitmap;
  out.width = static_cast<int>(bitmap.width);
  out.height = static_cast<int>(bitmap.rows);
  out.left = slot->bitmap_left;
  out.top = slot->bitmap_top;
  out.advance = static_cast<float>(slot->advance.x) / 64.0f;
  out.coverage.assign(static_cast<size_t>(out.width) * out.height, 0);
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      const uint8_t* row = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
      uint8_t value = bitmap.pixel_mode == FT_PIXEL_MODE_MONO ? ((row[x >> 3] >> (7 - (x & 7))) & 1) * 255 : row[x];
      out.coverage[static_cast<size_t>(y) * out.width + x] = value;
    }
  return true;
}

}  // namespace

std::string TFontAtlas::KeyOf(const TGLBitmapFont& font) {
  return font.FontName + '|' + std::to_string(font.CharHeight) + '|' + (font.Bold ? 'b' : '-') +
         (font.Italic ? 'i' : '-') + (font.RussianCharset ? 'r' : '-') + '|' + std::to_string(font.RangeStart) +
         '|' + std::to_string(font.RangeStop);
}

TFontAtlas::TFontAtlas(const TGLBitmapFont& font) {
  if (!FcInit()) throw Exception("fontconfig cannot start");
  int pixelHeight = std::clamp(font.CharHeight, 1, 256);
  first_ = std::clamp(font.RangeStart, 0, 255);
  int last = std::clamp(font.RangeStop, 0, 255);

  FreeType freeType;
  std::vector<std::unique_ptr<Face>> faces;
  FontFile file;
  if (MatchFont(font.FontName, font, file)) faces.push_back(OpenFace(freeType.library, file, pixelHeight));
  // A second choice for glyphs the first file lacks (Cyrillic above all).
  FontFile fallback;
  if (MatchFont("sans-serif", font, fallback) && (faces.empty() || fallback.path != file.path))
    faces.push_back(OpenFace(freeType.library, fallback, pixelHeight));
  faces.erase(std::remove(faces.begin(), faces.end(), nullptr), faces.end());
  if (faces.empty()) throw Exception("no usable font file for \"" + font.FontName + "\"");
  filePath_ = faces.front()->file.path;
  const FT_Size_Metrics& metrics = faces.front()->face->size->metrics;
  ascender_ = static_cast<int>((metrics.ascender + 63) >> 6);
  lineHeight_ = static_cast<int>((metrics.height + 63) >> 6);

  // Render every glyph, then pack them row by row into the atlas.
  std::vector<Bitmap> bitmaps(last >= first_ ? static_cast<size_t>(last - first_ + 1) : 0);
  glyphs_.assign(bitmaps.size(), TGlyph{});
  for (size_t i = 0; i < bitmaps.size(); ++i) {
    uint32_t codePoint = AnsiCharToUnicode(static_cast<unsigned char>(first_ + static_cast<int>(i)));
    if (codePoint < 32 || codePoint == 0x7F) continue;
    for (auto& face : faces)
      if (Render(*face, codePoint, bitmaps[i])) {
        glyphs_[i].present = true;
        break;
      }
  }
  int x = kPadding, y = kPadding, rowHeight = 0;
  std::vector<std::pair<int, int>> places(bitmaps.size());
  for (size_t i = 0; i < bitmaps.size(); ++i) {
    const Bitmap& b = bitmaps[i];
    if (!glyphs_[i].present || b.width == 0) continue;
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
    const Bitmap& b = bitmaps[i];
    TGlyph& g = glyphs_[i];
    if (!g.present) continue;
    g.left = b.left;
    g.top = b.top;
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
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, kAtlasWidth, height, 0, GL_RED, GL_UNSIGNED_BYTE, atlas.data());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  // Coverage becomes alpha over white, so the text colour tints it.
  const GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
  glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
}

TFontAtlas::~TFontAtlas() { glDeleteTextures(1, &texture_); }

const TGlyph* TFontAtlas::Glyph(unsigned char code) const {
  int i = code - first_;
  if (i < 0 || i >= static_cast<int>(glyphs_.size())) return nullptr;
  return &glyphs_[static_cast<size_t>(i)];
}

}  // namespace platform
