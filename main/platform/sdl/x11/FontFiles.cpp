// Font files on X11 systems: fontconfig's choice among the installed fonts.
#include "platform/sdl/FontFiles.h"

#include <fontconfig/fontconfig.h>

#include "platform/Errors.h"

namespace platform {

// Asks fontconfig for the installed font closest to the description; when
// the family is missing it ranks by style and language, which gives a bold
// oblique sans with Cyrillic here. A style the file lacks comes back as a
// slant matrix or an embolden flag, applied when rendering.
bool FindFontFile(const std::string& family, const TGLBitmapFont& font, TFontFile& out) {
  if (!FcInit()) throw Exception("fontconfig cannot start");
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
    if (FcPatternGetBool(match, FC_EMBOLDEN, 0, &embolden) == FcResultMatch)
      out.embolden = embolden;
  }
  FcPatternDestroy(match);
  return found;
}

}  // namespace platform
