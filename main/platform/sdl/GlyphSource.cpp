#include "platform/sdl/GlyphSource.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <cstdio>

#include "platform/Classes.h"
#include "platform/Errors.h"
#include "platform/FileSystem.h"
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

// Why FreeType refused a file, for the player: a file that cannot be
// opened gets the system's reason, as a missing picture does.
std::string FaceError(const TFontFile& file, FT_Error error) {
  if (!file.bytes && error == FT_Err_Cannot_Open_Resource) {
    int openError = 0;
    if (std::FILE* f = OpenFile(file.path, "rb", openError)) {
      std::fclose(f);
    } else {
      return EFOpenError(file.path, SysErrorMessage(openError)).Message();
    }
  }
  return Format("Cannot load font file \"%s\". It is not a font FreeType can read (error %s).",
                {file.path, std::to_string(error)});
}

// The face of the file at the size; null with the reason in `why` when
// FreeType cannot use it.
std::unique_ptr<Face> OpenFace(FT_Library library, const TFontFile& file, int pixelHeight,
                               std::string& why) {
  auto face = std::make_unique<Face>();
  face->file = file;
  FT_Error error =
      file.bytes
          ? FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(file.bytes->data()),
                               static_cast<FT_Long>(file.bytes->size()), file.index, &face->face)
          : FT_New_Face(library, file.path.c_str(), file.index, &face->face);
  if (!error) error = FT_Set_Pixel_Sizes(face->face, 0, static_cast<FT_UInt>(pixelHeight));
  if (error) {
    why = FaceError(file, error);
    return nullptr;
  }
  if (file.hasMatrix) FT_Set_Transform(face->face, &face->file.matrix, nullptr);
  return face;
}

// "bold italic", "bold", "italic" or "regular": the style a font asks for.
std::string StyleOf(const TGLBitmapFont& font) {
  if (font.Bold) return font.Italic ? "bold italic" : "bold";
  return font.Italic ? "italic" : "regular";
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
  // The first refusal is the one to report: it names the file the font's
  // own description led to.
  std::string why;
  auto add = [&](const TFontFile& file) {
    std::string reason;
    if (auto face = OpenFace(faces_->library, file, pixelHeight, reason))
      faces.push_back(std::move(face));
    else if (why.empty())
      why = reason;
  };
  TFontFile file;
  const bool found = FindFontFile(font.FontName, font, file);
  if (found) add(file);
  // A second choice for glyphs the first file lacks (Cyrillic above all).
  TFontFile fallback;
  if (FindFontFile("sans-serif", font, fallback) && (!found || fallback.path != file.path))
    add(fallback);
  if (faces.empty()) {
    if (why.empty())
      why = Format("Cannot find a font file for \"%s\" (%s): the system has no font for it",
                   {font.FontName, StyleOf(font)});
    throw Exception(why);
  }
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
