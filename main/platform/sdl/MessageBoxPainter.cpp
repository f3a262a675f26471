/*
 * Lays out and paints the game's message box into a plain ARGB pixel buffer. Layout fits the
 * caption and wrapped text to the room given and places the band, error sign, text, footer and
 * button. Paint fills a buffer of that size, back to front, ending with the outer frame. Both
 * measure and draw through a nested Font that renders each glyph from a glyph source the first
 * time it is asked for. A layout holds pixel positions for this painter's scale, so it belongs
 * with the painter that made it.
 */
#include "platform/sdl/MessageBoxPainter.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// Sizes at scale 1, in pixels.
constexpr int kFontSize = 13;
constexpr int kCaptionPadX = 12, kCaptionPadY = 6;
constexpr int kPad = 16;  // around the message
constexpr int kSignSize = 32, kSignGap = 12;
// The text column is this times the scale wide at most, or narrower where Layout's maxWidth leaves
// less room.
constexpr int kMaxTextWidth = 460;  // a longer line wraps
constexpr int kMinWidth = 220;
constexpr int kButtonWidth = 80, kButtonHeight = 26, kFooterPadY = 10;

// Colours are 0xAARRGGBB with full alpha.
constexpr uint32_t kBody = 0xFFFFFFFF, kInk = 0xFF1A1A1A;
constexpr uint32_t kBand = 0xFF2E3B4E, kBandInk = 0xFFFFFFFF;
constexpr uint32_t kFooter = 0xFFF0F0F0, kFooterLine = 0xFFDCDCDC;
constexpr uint32_t kButtonFace = 0xFFE1E1E1, kButtonEdge = 0xFF0078D7;
constexpr uint32_t kPressedFace = 0xFFCCE4F7, kPressedEdge = 0xFF005499;
constexpr uint32_t kEdge = 0xFF5A6472;
constexpr uint32_t kSignDisc = 0xFFE81123, kSignMark = 0xFFFFFFFF;

// Blends the three colour channels linearly with rounding, and a blended result is opaque. Under
// 0, over 255 and coverage 128 give 0 + (255*128+127)/255 = 128.
uint32_t Mix(uint32_t under, uint32_t over, int coverage) {
  if (coverage <= 0) return under;
  if (coverage >= 255) return over;
  uint32_t out = 0xFF000000;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int a = static_cast<int>(under >> shift & 0xFF),
              b = static_cast<int>(over >> shift & 0xFF);
    out |= static_cast<uint32_t>(a + ((b - a) * coverage + 127) / 255) << shift;
  }
  return out;
}

// The rectangle is clipped to the buffer, so off-buffer parts are skipped and an empty or negative
// size paints nothing.
void Fill(TBoxPixels& pixels, const TBoxRect& r, uint32_t colour) {
  for (int y = std::max(0, r.y); y < std::min(pixels.height, r.y + r.height); ++y)
    for (int x = std::max(0, r.x); x < std::min(pixels.width, r.x + r.width); ++x)
      pixels.argb[static_cast<size_t>(y) * pixels.width + x] = colour;
}

// The four strips lie inside the rectangle, so the frame never grows it.
void Frame(TBoxPixels& pixels, const TBoxRect& r, int thickness, uint32_t colour) {
  Fill(pixels, {r.x, r.y, r.width, thickness}, colour);
  Fill(pixels, {r.x, r.y + r.height - thickness, r.width, thickness}, colour);
  Fill(pixels, {r.x, r.y, thickness, r.height}, colour);
  Fill(pixels, {r.x + r.width - thickness, r.y, thickness, r.height}, colour);
}

// A red disc with a white cross, smoothed at its edges: the error sign.
void PaintSign(TBoxPixels& pixels, const TBoxRect& r) {
  // For the 32-pixel sign at scale 1 this gives radius 16, arm 6.72 and half-width 1.44 pixels.
  const float radius = r.width / 2.0f, cx = r.x + radius, cy = r.y + radius;
  const float arm = radius * 0.42f, half = std::max(1.0f, radius * 0.09f);
  for (int y = r.y; y < r.y + r.height; ++y)
    for (int x = r.x; x < r.x + r.width; ++x) {
      if (x < 0 || y < 0 || x >= pixels.width || y >= pixels.height) continue;
      const float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
      // Coverage falls from 1 to 0 across the last pixel inside the circle, which smooths its
      // edge.
      const float disc = std::clamp(radius - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
      // Distance to the nearer diagonal, inside the cross's reach.
      const float along = std::max(std::fabs(dx + dy), std::fabs(dx - dy)) / std::sqrt(2.0f);
      const float across = std::min(std::fabs(dx - dy), std::fabs(dx + dy)) / std::sqrt(2.0f);
      // Each factor fades over one pixel, giving the cross soft sides and ends. Their product
      // reaches full mark only inside both limits.
      const float mark =
          std::clamp(half + 0.5f - across, 0.0f, 1.0f) * std::clamp(arm + 0.5f - along, 0.0f, 1.0f);
      uint32_t& p = pixels.argb[static_cast<size_t>(y) * pixels.width + x];
      // The cross is mixed into the disc colour first. That result is mixed into the pixel by disc
      // coverage, so nothing paints outside the circle.
      p = Mix(p, Mix(kSignDisc, kSignMark, static_cast<int>(mark * 255)),
              static_cast<int>(disc * 255));
    }
}

}  // namespace

// One face at one size, its glyphs rendered when first asked for.
class TMessageBoxPainter::Font {
 public:
  Font(int size, bool bold) : source_(Description(size, bold)) {}

  const TGlyphBitmap* Glyph(unsigned char code) {
    // Codes that render nothing are remembered as 2 too, so each code reaches the glyph source at
    // most once.
    if (state_[code] == 0) state_[code] = source_.Render(code, glyphs_[code]) ? 1 : 2;
    return state_[code] == 1 ? &glyphs_[code] : nullptr;
  }
  int Width(const std::string& ansi) {
    float pen = 0;
    for (unsigned char c : ansi)
      if (const TGlyphBitmap* g = Glyph(c)) pen += g->advance;
    // Advances are summed as floats and rounded up once, so the width covers a fractional last
    // advance.
    return static_cast<int>(std::ceil(pen));
  }
  void Draw(TBoxPixels& pixels, const std::string& ansi, int x, int baseline, uint32_t colour,
            const TBoxRect& clip) {
    float pen = static_cast<float>(x);
    for (unsigned char c : ansi) {
      const TGlyphBitmap* g = Glyph(c);
      if (!g) continue;
      // Each glyph starts at the pen rounded to the nearest pixel. The pen itself keeps its
      // fraction, so spacing does not drift along a line.
      const int left = static_cast<int>(std::floor(pen + 0.5f)) + g->left, top = baseline - g->top;
      for (int row = 0; row < g->height; ++row) {
        const int y = top + row;
        // A pixel must lie inside both the clip and the buffer. This keeps a caption, line or
        // label within its own rectangle.
        if (y < clip.y || y >= clip.y + clip.height || y < 0 || y >= pixels.height) continue;
        for (int column = 0; column < g->width; ++column) {
          const int px = left + column;
          if (px < clip.x || px >= clip.x + clip.width || px < 0 || px >= pixels.width) continue;
          uint32_t& p = pixels.argb[static_cast<size_t>(y) * pixels.width + px];
          p = Mix(p, colour, g->coverage[static_cast<size_t>(row) * g->width + column]);
        }
      }
      pen += g->advance;
    }
  }
  int Ascender() const { return source_.Ascender(); }
  int LineHeight() const { return source_.LineHeight(); }

 private:
  // Every box font is DejaVu Sans with the Russian character set requested, so Windows-1251
  // letters above 0x7F can find glyphs.
  static TGLBitmapFont Description(int size, bool bold) {
    TGLBitmapFont font;
    font.FontName = "DejaVu Sans";
    font.CharHeight = size;
    font.Bold = bold;
    font.RussianCharset = true;
    return font;
  }
  TGlyphSource source_;
  std::array<TGlyphBitmap, 256> glyphs_{};
  std::array<uint8_t, 256> state_{};  // 0 not asked yet, 1 present, 2 missing
};

// A scale below 1 is raised to 1. Both fonts are built here, so a font that cannot be found raises
// from the constructor.
TMessageBoxPainter::TMessageBoxPainter(int scale)
    : scale_(std::max(1, scale)),
      body_(std::make_unique<Font>(kFontSize * scale_, false)),
      caption_(std::make_unique<Font>(kFontSize * scale_, true)) {}

TMessageBoxPainter::~TMessageBoxPainter() = default;

int TMessageBoxPainter::TextWidth(const std::string& ansi) { return body_->Width(ansi); }
int TMessageBoxPainter::CaptionWidth(const std::string& ansi) { return caption_->Width(ansi); }

// Each \r\n, \r or \n ends a line, a tab becomes a space, and other control bytes are dropped;
// bytes from 0x80 up stay. Empty input gives one empty line, and "a\r\n\r\nb" gives a, an empty
// line, and b.
std::vector<std::string> TMessageBoxPainter::SplitLines(const std::string& ansi) {
  std::vector<std::string> lines(1);
  for (size_t i = 0; i < ansi.size(); ++i) {
    const char c = ansi[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < ansi.size() && ansi[i + 1] == '\n') ++i;
      lines.emplace_back();
    } else if (c == '\t') {
      lines.back() += ' ';
    } else if (static_cast<unsigned char>(c) >= ' ') {
      lines.back() += c;
    }
  }
  return lines;
}

std::vector<std::string> TMessageBoxPainter::Wrap(const std::string& line, int maxWidth) {
  // A line that fits, an empty one included, comes back whole.
  if (body_->Width(line) <= maxWidth) return {line};
  // Greedy, at spaces; a word wider than the whole line is broken where it
  // reaches the edge (a long file name, say).
  std::vector<std::string> out;
  std::string current;
  auto flush = [&] {
    while (!current.empty() && current.back() == ' ') current.pop_back();
    out.push_back(current);
    current.clear();
  };
  size_t at = 0;
  while (at < line.size()) {
    size_t end = line.find(' ', at);
    if (end == std::string::npos) end = line.size();
    std::string word = line.substr(at, end - at);
    // A run of spaces yields empty words, so spaces inside a line are kept, while flush trims them
    // from line ends.
    at = end < line.size() ? end + 1 : end;
    const std::string joined = current.empty() ? word : current + ' ' + word;
    if (body_->Width(joined) <= maxWidth) {
      current = joined;
      continue;
    }
    if (!current.empty()) flush();
    while (body_->Width(word) > maxWidth) {
      // Each broken piece takes at least one character, even one that alone is too wide, so the
      // loop always moves on.
      size_t fits = 1;
      while (fits < word.size() && body_->Width(word.substr(0, fits + 1)) <= maxWidth) ++fits;
      current = word.substr(0, fits);
      flush();
      word.erase(0, fits);
    }
    current = word;
  }
  // The last partial line is kept, and the result is never empty.
  if (!current.empty() || out.empty()) flush();
  return out;
}

TMessageBoxLayout TMessageBoxPainter::Layout(const std::string& caption, const std::string& text,
                                             TMessageKind kind, int maxWidth, int maxHeight) {
  const int s = scale_;
  TMessageBoxLayout layout;
  layout.kind = kind;
  // The caption stays on one line: its lines are joined with single spaces, and empty ones add
  // nothing.
  for (const std::string& line : SplitLines(caption)) {
    if (!layout.caption.empty() && !line.empty()) layout.caption += ' ';
    layout.caption += line;
  }
  const bool sign = kind == TMessageKind::Error;
  const int textLeft = kPad * s + (sign ? (kSignSize + kSignGap) * s : 0);
  // The width is at least 1 pixel, so Wrap gets a positive width even when maxWidth leaves no
  // room.
  const int widest = std::max(1, std::min(kMaxTextWidth * s, maxWidth - textLeft - kPad * s));
  for (const std::string& line : SplitLines(text))
    for (std::string& part : Wrap(line, widest)) layout.lines.push_back(std::move(part));
  int textWidth = 0;
  for (const std::string& line : layout.lines) textWidth = std::max(textWidth, body_->Width(line));

  const int captionWidth = caption_->Width(layout.caption) + 2 * kCaptionPadX * s;
  // The box is as wide as the widest of the text with its margins, the padded caption and the
  // minimum, then cut to maxWidth.
  layout.width = std::max({textLeft + textWidth + kPad * s, captionWidth, kMinWidth * s});
  layout.width = std::max(1, std::min(layout.width, maxWidth));

  layout.lineHeight = body_->LineHeight();
  layout.captionBand = {0, 0, layout.width, caption_->LineHeight() + 2 * kCaptionPadY * s};
  layout.captionBaseline = kCaptionPadY * s + caption_->Ascender();
  const int footerHeight = kButtonHeight * s + 2 * kFooterPadY * s;
  const int bodyTop = layout.captionBand.height;
  const int textHeight = static_cast<int>(layout.lines.size()) * layout.lineHeight;
  const int signHeight = sign ? kSignSize * s : 0;
  int bodyHeight = std::max(textHeight, signHeight) + 2 * kPad * s;
  // Too tall for the room: the lines that do not fit are cut off.
  const int room = maxHeight - bodyTop - footerHeight;
  layout.shownLines = static_cast<int>(layout.lines.size());
  if (bodyHeight > room) {
    // When the text does not fit, the body takes the room left, but never less than the padding
    // plus one line. Only whole lines are shown, at least 1: at s=1, with line height 15 and room
    // 100, that is (100-32)/15 = 4 lines.
    bodyHeight = std::max(room, 2 * kPad * s + layout.lineHeight);
    layout.shownLines = std::max(1, (bodyHeight - 2 * kPad * s) / layout.lineHeight);
    layout.shownLines = std::min(layout.shownLines, static_cast<int>(layout.lines.size()));
  }
  layout.height = bodyTop + bodyHeight + footerHeight;

  const int shownHeight = layout.shownLines * layout.lineHeight;
  const int block = std::max(shownHeight, signHeight);
  // The taller of the shown text and the sign is centred in the body, and the shorter one is
  // centred beside it. One 15-pixel line next to the 32-pixel sign starts 8 pixels below the
  // sign's top.
  const int blockTop = bodyTop + (bodyHeight - block) / 2;
  if (sign)
    layout.sign = {kPad * s, blockTop + (block - signHeight) / 2, kSignSize * s, kSignSize * s};
  layout.text = {textLeft, blockTop + (block - shownHeight) / 2,
                 layout.width - textLeft - kPad * s / 2, shownHeight};
  layout.firstBaseline = layout.text.y + body_->Ascender();
  layout.footer = {0, bodyTop + bodyHeight, layout.width, footerHeight};
  layout.button = {(layout.width - kButtonWidth * s) / 2, layout.footer.y + kFooterPadY * s,
                   kButtonWidth * s, kButtonHeight * s};
  return layout;
}

TBoxPixels TMessageBoxPainter::Paint(const TMessageBoxLayout& layout, TButtonLook look) {
  const int s = scale_;
  TBoxPixels pixels;
  pixels.width = layout.width;
  pixels.height = layout.height;
  // Every pixel starts as the white body, so only the band, footer and button need filling.
  pixels.argb.assign(static_cast<size_t>(pixels.width) * pixels.height, kBody);

  Fill(pixels, layout.captionBand, kBand);
  caption_->Draw(
      pixels, layout.caption, kCaptionPadX * s, layout.captionBaseline, kBandInk,
      {kCaptionPadX * s, 0, layout.width - 2 * kCaptionPadX * s, layout.captionBand.height});

  // The sign is painted only for errors, the one case in which Layout places it.
  if (layout.kind == TMessageKind::Error) PaintSign(pixels, layout.sign);
  for (int i = 0; i < layout.shownLines; ++i)
    body_->Draw(pixels, layout.lines[static_cast<size_t>(i)], layout.text.x,
                layout.firstBaseline + i * layout.lineHeight, kInk, layout.text);

  Fill(pixels, layout.footer, kFooter);
  // A strip s pixels high marks where the footer meets the body.
  Fill(pixels, {0, layout.footer.y, layout.width, s}, kFooterLine);
  // The one button has the focus, as the platform's box gives it.
  const bool pressed = look == TButtonLook::Pressed;
  Fill(pixels, layout.button, pressed ? kPressedFace : kButtonFace);
  Frame(pixels, layout.button, s, pressed ? kPressedEdge : kButtonEdge);
  const std::string ok = "OK";
  // The label is centred on its measured advance width and on the body line height, not on its
  // ink.
  const int okX = layout.button.x + (layout.button.width - body_->Width(ok)) / 2;
  const int okBaseline =
      layout.button.y + (layout.button.height - layout.lineHeight) / 2 + body_->Ascender();
  body_->Draw(pixels, ok, okX, okBaseline, kInk, layout.button);
  // An edge of its own, so that the box stands out from a window of the same grey.
  Frame(pixels, {0, 0, pixels.width, pixels.height}, s, kEdge);
  return pixels;
}

}  // namespace platform
