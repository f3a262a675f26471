// Font files on Windows: only the DejaVu files shipped in fonts/ beside the
// program, whatever fonts the system has, so that a missing file shows at
// once rather than on the players' machines. The faces are those fontconfig
// picks on Debian for the game's descriptions: DejaVu Sans in the style asked
// for (which also has the Cyrillic letters).
#include "platform/sdl/FontFiles.h"

#include "platform/Errors.h"
#include "platform/ProcessSetup.h"
#include "platform/Streams.h"

namespace platform {

namespace {

// The folder of the running program, with a separator at its end.
std::string ProgramFolder() {
  const std::string file = ProgramFile();
  if (file.empty()) throw Exception("cannot find the program's own folder");
  return file.substr(0, file.find_last_of("\\/") + 1);
}

}  // namespace

bool FindFontFile(const std::string& /*family*/, const TGLBitmapFont& font, TFontFile& out) {
  out = {};
  out.path = ProgramFolder() + "fonts\\" + ShippedFaceFileName(font);
  // Read here, not by FreeType, which opens files by their 8-bit name. A
  // missing file fails as a missing picture does, naming its full path.
  out.bytes = std::make_shared<const std::string>(ReadWholeFile(out.path));
  return true;
}

}  // namespace platform
