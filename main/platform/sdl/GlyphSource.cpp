#include "platform/sdl/GlyphSource.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <algorithm>

#include "platform/Classes.h"
#include "platform/Errors.h"
#include "platform/sdl/FontFiles.h"

namespace platform {

namespace {

struct Face {
  FT_Face face = nullptr;
  TFontFile file;
  ~Face() {
    if (face) FT_Done_Face(face);
  }
};

std::unique_ptr<Face> OpenFace(FT_Library library, const TFontFile& file, int pixelHeight) {
  auto face = std::make_unique<Face>();
  face->file = file;
  const FT_Error error =
      file.bytes
          ? FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(file.bytes->data()),
                               static_cast<FT_Long>(file.bytes->size()), file.index, &face->face)
          : FT_New_Face(library, file.path.c_str(), file.index, &face->face);
  if (error) return nullptr;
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
      uint8_t value = bitmap.pixel_mode == FT_PIXEL_MODE_MONO
                          ? ((row[x >> 3] >> (7 - (x & 7))) & 1) * 255
                          : row[x];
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
  if (FT_Init_FreeType(&faces_->library)) throw Exception("FreeType cannot start");
  const int pixelHeight = std::clamp(font.CharHeight, 1, 256);
  auto& faces = faces_->list;
  TFontFile file;
  if (FindFontFile(font.FontName, font, file))
    faces.push_back(OpenFace(faces_->library, file, pixelHeight));
  // A second choice for glyphs the first file lacks (Cyrillic above all).
  TFontFile fallback;
  if (FindFontFile("sans-serif", font, fallback) && (faces.empty() || fallback.path != file.path))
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
