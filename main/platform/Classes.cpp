/*
 * Joins text lines with CR LF and converts text between Windows-1251 bytes and UTF-8. A byte maps
 * to a code point by a fixed rule for ASCII and 0xC0..0xFF, and through the 64-entry table for
 * 0x80..0xBF. The reverse direction searches the same table, so both directions stay in step with
 * it. Characters with no mapping become '?'.
 */
#include "platform/Classes.h"

#include <cstdint>

namespace platform {

// Every line gets CR LF, the last one included; an empty list gives an empty string.
std::string TStringList::Text() const {
  std::string out;
  for (const auto& line : lines_) {
    out += line;
    out += "\r\n";
  }
  return out;
}

namespace {

// Unicode code points of Windows-1251 bytes 0x80..0xBF; 0xC0..0xFF are
// U+0410..U+044F. 0 marks the one undefined byte.
constexpr uint16_t kHigh[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409,
    0x2039, 0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0,
    0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB,
    0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6,
    0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457};

uint32_t AnsiToCodePoint(unsigned char c) {
  if (c < 0x80) return c;
  // Bytes 0xC0..0xFF map in order: 0xC5 gives 0x0410 + 5 = 0x0415.
  if (c >= 0xC0) return 0x0410 + (c - 0xC0);
  return kHigh[c - 0x80];
}

// Writes one to three bytes: 0x0415 gives 0xC0|0x10 = 0xD0, then 0x80|0x15 = 0x95.
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

char CodePointToAnsi(uint32_t cp) {
  if (cp < 0x80) return static_cast<char>(cp);
  if (cp >= 0x0410 && cp <= 0x044F) return static_cast<char>(0xC0 + (cp - 0x0410));
  for (int i = 0; i < 64; ++i)
    if (kHigh[i] == cp && cp != 0) return static_cast<char>(0x80 + i);
  // A code point that no Windows-1251 byte stands for becomes '?'.
  return '?';
}

}  // namespace

uint32_t AnsiCharToUnicode(unsigned char c) { return AnsiToCodePoint(c); }

std::string AnsiToUtf8(std::string_view ansi) {
  std::string out;
  out.reserve(ansi.size() * 2);
  for (unsigned char c : ansi) {
    uint32_t cp = AnsiToCodePoint(c);
    // The undefined byte gives 0, which is written as '?'.
    AppendUtf8(out, cp == 0 ? '?' : cp);
  }
  return out;
}

std::string Utf8ToAnsi(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  // The lead byte sets the sequence length and its payload bits; each following byte adds only its
  // low six bits.
  for (size_t i = 0; i < utf8.size();) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    uint32_t cp;
    size_t len;
    if (c < 0x80) {
      cp = c, len = 1;
    } else if ((c & 0xE0) == 0xC0) {
      cp = c & 0x1F, len = 2;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0F, len = 3;
    } else if ((c & 0xF8) == 0xF0) {
      cp = c & 0x07, len = 4;
    } else {
      // A stray continuation byte or an invalid lead byte gives one '?', and decoding goes on at
      // the next byte.
      out += '?';
      ++i;
      continue;
    }
    // A sequence cut off by the end of the input gives one '?' and ends the output.
    if (i + len > utf8.size()) {
      out += '?';
      break;
    }
    for (size_t k = 1; k < len; ++k)
      cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    // For D0 95, cp is 0x10, then (0x10 << 6) | 0x15 = 0x415, which maps to byte 0xC5.
    out += CodePointToAnsi(cp);
    i += len;
  }
  return out;
}

}  // namespace platform
