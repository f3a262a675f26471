// The bytes the tag text parser looks for, their classes (each a test on
// one byte and on a block of sixteen), and a short copy: what its element
// reading (uTextParser.cpp) and its split into pairs (uTextParserPairs.cpp)
// share. Only the parser includes this.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "platform/ByteBlocks.h"

namespace textparser {

using platform::TByteBlock;

constexpr uint8_t kOpen = '<';
constexpr uint8_t kClose = '>';
constexpr uint8_t kQuote = '"';
constexpr uint8_t kCarriageReturn = 13;
constexpr uint8_t kLineFeed = 10;
constexpr uint8_t kZero = 0;

constexpr auto kNameChar = [] {
  std::array<bool, 256> name{};
  for (int c = 'A'; c <= 'Z'; ++c) name[c] = name[c - 'A' + 'a'] = true;
  name['_'] = true;
  return name;
}();

// Byte classes, each as a test on one byte and on a block of sixteen (a
// mask with a bit set for each byte of the class).
struct IsByte {
  uint8_t byte;
  bool operator()(uint8_t c) const { return c == byte; }
  uint32_t operator()(const TByteBlock& block) const { return block.Equal(byte); }
};

struct IsNameChar {
  bool operator()(uint8_t c) const { return kNameChar[c]; }
  uint32_t operator()(const TByteBlock& block) const { return block.Letters() | block.Equal('_'); }
};

// Copies n bytes, n below 16, with a few word moves whose ranges overlap
// rather than a loop or a call.
inline void CopyShort(char* out, const uint8_t* from, size_t n) {
  if (n >= 8) {
    std::memcpy(out, from, 8);
    std::memcpy(out + n - 8, from + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(out, from, 4);
    std::memcpy(out + n - 4, from + n - 4, 4);
  } else if (n > 0) {
    out[0] = static_cast<char>(from[0]);
    out[n / 2] = static_cast<char>(from[n / 2]);
    out[n - 1] = static_cast<char>(from[n - 1]);
  }
}

}  // namespace textparser
