// Font files on Windows: only the DejaVu files shipped in fonts/ beside the
// program, whatever fonts the system has, so that a missing file shows at
// once rather than on the players' machines. The faces are those fontconfig
// picks on Debian for the game's descriptions: DejaVu Sans in the style asked
// for (which also has the Cyrillic letters).
#include "platform/sdl/FontFiles.h"

#include <windows.h>

#include <vector>

#include "platform/Errors.h"
#include "platform/Streams.h"
#include "platform/windows/WideText.h"

namespace platform {

namespace {

// The folder of the running program, with a separator at its end.
std::string ProgramFolder() {
  std::vector<wchar_t> path(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) throw Exception("cannot find the program's own folder");
    if (n < path.size()) {
      std::wstring file(path.data(), n);
      return WideToUtf8(file.substr(0, file.find_last_of(L"\\/") + 1));
    }
    path.resize(path.size() * 2);
  }
}

const char* FaceFileName(const TGLBitmapFont& font) {
  if (font.Bold) return font.Italic ? "DejaVuSans-BoldOblique.ttf" : "DejaVuSans-Bold.ttf";
  return font.Italic ? "DejaVuSans-Oblique.ttf" : "DejaVuSans.ttf";
}

}  // namespace

bool FindFontFile(const std::string& /*family*/, const TGLBitmapFont& font, TFontFile& out) {
  out = {};
  out.path = ProgramFolder() + "fonts\\" + FaceFileName(font);
  // Read here, not by FreeType, which opens files by their 8-bit name. A
  // missing file fails as a missing picture does, naming its full path.
  out.bytes = std::make_shared<const std::string>(ReadWholeFile(out.path));
  return true;
}

}  // namespace platform
