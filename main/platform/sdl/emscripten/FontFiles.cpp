// Font files in a browser: the DejaVu files the page's data ships in fonts/
// (the faces fontconfig picks on Debian for the game's descriptions, as on
// Windows), read from the game's folder in the page's file system.
#include "platform/sdl/FontFiles.h"

#include "platform/Errors.h"
#include "platform/Streams.h"

namespace platform {

bool FindFontFile(const std::string& /*family*/, const TGLBitmapFont& font, TFontFile& out) {
  out = {};
  // The fonts lie beside the game's data, whichever folder it plays in.
  out.path = std::string("/data/fonts/") + ShippedFaceFileName(font);
  try {
    out.bytes = std::make_shared<const std::string>(ReadWholeFile(out.path));
  } catch (const std::exception& error) {
    throw Exception(std::string("the game's font file is missing: ") + error.what());
  }
  return true;
}

}  // namespace platform
