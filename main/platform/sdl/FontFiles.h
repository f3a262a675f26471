// Where the glyph source (GlyphSource.h) finds the font file for a font
// description: fontconfig's choice among the installed fonts on X11
// (x11/FontFiles.cpp), the DejaVu files shipped in fonts/ beside the program
// on Windows (windows/FontFiles.cpp) and in the page's data in a browser
// (emscripten/FontFiles.cpp).
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>
#include <string>

#include "platform/Scene.h"

namespace platform {

struct TFontFile {
  std::string path;
  int index = 0;
  // A style the file lacks, made by a slant or by emboldening.
  bool hasMatrix = false;
  FT_Matrix matrix{0x10000, 0, 0, 0x10000};
  bool embolden = false;
  // The file's bytes, where FreeType is to read them from memory (a path
  // FreeType's own file reading cannot open); null to read the file.
  std::shared_ptr<const std::string> bytes;
};

// The file closest to the family and the description's style (bold,
// italic, Cyrillic for a Russian character set); false when there is none.
// Raises platform::Exception when the fonts cannot be looked at, or where
// the file the system's rules name is missing.
bool FindFontFile(const std::string& family, const TGLBitmapFont& font, TFontFile& out);

// The name of the shipped DejaVu Sans file in the description's style: the
// faces fontconfig picks on Debian for the game's descriptions (they have the
// Cyrillic letters too), for the systems that ship their fonts.
const char* ShippedFaceFileName(const TGLBitmapFont& font);

}  // namespace platform
