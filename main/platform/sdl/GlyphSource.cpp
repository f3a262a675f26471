#include "platform/sdl/GlyphSource.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <algorithm>

#include "platform/Classes.h"
#include "platform/Errors.h"

namespace platform {

namespace {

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

bool RenderWith(Face& face, uint32_t codePoint, TGlyphBitmap& out) {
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

struct TGlyphSource::Faces {
  FT_Library library = nullptr;
  std::vector<std::unique_ptr<Face>> list;  // first choice first
  ~Faces() {
    list.clear();  // the faces go before their library
    if (library) FT_Done_FreeType(library);
  }
};

TGlyphSource::TGlyphSource(const TGLBitmapFont& font) : faces_(std::make_unique<Faces>()) {
  if (!FcInit()) throw Exception("fontconfig cannot start");
  if (FT_Init_FreeType(&faces_->library)) throw Exception("FreeType cannot start");
  const int pixelHeight = std::clamp(font.CharHeight, 1, 256);
  auto& faces = faces_->list;
  FontFile file;
  if (MatchFont(font.FontName, font, file)) faces.push_back(OpenFace(faces_->library, file, pixelHeight));
  // A second choice for glyphs the first file lacks (Cyrillic above all).
  FontFile fallback;
  if (MatchFont("sans-serif", font, fallback) && (faces.empty() || fallback.path != file.path))
    faces.push_back(OpenFace(faces_->library, fallback, pixelHeight));
  faces.erase(std::remove(faces.begin(), faces.end(), nullptr), faces.end());
  if (faces.empty()) throw Exception("no usable font file for \"" + font.FontName + "\"");
  filePath_ = faces.front()->file.path;
  const FT_Size_Metrics& metrics = faces.front()->face->size->metrics;
  ascender_ = static_cast<int>((metrics.ascender + 63) >> 6);
  descender_ = static_cast<int>((-metrics.descender + 63) >> 6);
  lineHeight_ = static_cast<int>((metrics.height + 63) >> 6);
}

TGlyphSource::~TGlyphSource() = default;

bool TGlyphSource::Render(unsigned char code, TGlyphBitmap& out) {
  const uint32_t codePoint = AnsiCharToUnicode(code);
  if (codePoint < 32 || codePoint == 0x7F) return false;
  for (auto& face : faces_->list)
    if (RenderWith(*face, codePoint, out)) return true;
  return false;
}

}  // namespace platform
