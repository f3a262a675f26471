// The picture of the game's own message box, made without a window: the
// caption in a band at the top, an error sign for errors, the message with
// its lines split at carriage returns and wrapped to a readable width, and
// one OK button in a band at the bottom. The box is as large as its text
// needs, within the room it is given. Glyphs come from the game's font stack
// (fontconfig and FreeType, Windows-1251 codes), so Cyrillic needs no fonts of
// the display server.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Backend.h"
#include "platform/sdl/GlyphSource.h"

namespace platform {

struct TBoxRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool Contains(int px, int py) const {
    return px >= x && py >= y && px < x + width && py < y + height;
  }
};

// Where everything of one box goes, in the box's own pixels.
struct TMessageBoxLayout {
  int width = 0, height = 0;
  std::string caption;             // Windows-1251, one line
  std::vector<std::string> lines;  // the message as shown, one entry a line
  TMessageKind kind = TMessageKind::Information;
  TBoxRect captionBand, sign, text, footer, button;
  int captionBaseline = 0, firstBaseline = 0, lineHeight = 0;
  int shownLines = 0;  // lines that fit; the rest are cut off at the bottom
};

// 0xAARRGGBB pixels, rows from the top.
struct TBoxPixels {
  int width = 0, height = 0;
  std::vector<uint32_t> argb;
  uint32_t At(int x, int y) const { return argb[static_cast<size_t>(y) * width + x]; }
};

enum class TButtonLook { Normal, Pressed };

class TMessageBoxPainter {
 public:
  // Every size is multiplied by `scale` (the factor the game window is
  // enlarged by). Raises platform::Exception when no font file is found.
  explicit TMessageBoxPainter(int scale = 1);
  ~TMessageBoxPainter();
  TMessageBoxPainter(const TMessageBoxPainter&) = delete;
  TMessageBoxPainter& operator=(const TMessageBoxPainter&) = delete;

  // The box for a message that may be at most `maxWidth` x `maxHeight`
  // (the screen): text wrapped to fit, and cut off at the bottom when even
  // then it is too tall.
  TMessageBoxLayout Layout(const std::string& caption, const std::string& text, TMessageKind kind,
                           int maxWidth, int maxHeight);
  TBoxPixels Paint(const TMessageBoxLayout& layout, TButtonLook button);

  // Width in pixels of a line of the message font / the caption font.
  int TextWidth(const std::string& ansi);
  int CaptionWidth(const std::string& ansi);

  // The message's lines: a carriage return, a line feed, or the pair of
  // them ends a line. Other control characters are dropped.
  static std::vector<std::string> SplitLines(const std::string& ansi);

 private:
  class Font;
  std::vector<std::string> Wrap(const std::string& line, int maxWidth);
  int scale_;
  std::unique_ptr<Font> body_, caption_;
};

}  // namespace platform
