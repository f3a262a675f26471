// Sixteen bytes looked at together, for readers that look for the first
// byte of some class (a "<", a quote, a byte that is no letter): each test
// gives a mask with bit i set when byte i is in the class, and the reader
// finds the byte with a bit operation instead of a branch per byte.
//
// With SSE2 a test is a few instructions; elsewhere a loop over the sixteen
// bytes gives the same masks. Both forms are always compiled, so that the
// plain one can be checked against the fast one; TByteBlock is the one
// this machine uses.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform {

class TPlainByteBlock {
 public:
  static TPlainByteBlock Load(const uint8_t* from) {
    TPlainByteBlock block;
    std::memcpy(block.bytes_.data(), from, 16);
    return block;
  }
  static TPlainByteBlock Filled(uint8_t byte) {
    TPlainByteBlock block;
    block.bytes_.fill(byte);
    return block;
  }
  // Byte by byte, the smaller of the two.
  static TPlainByteBlock Min(const TPlainByteBlock& a, const TPlainByteBlock& b) {
    TPlainByteBlock block;
    for (int i = 0; i < 16; ++i)
      block.bytes_[i] = a.bytes_[i] < b.bytes_[i] ? a.bytes_[i] : b.bytes_[i];
    return block;
  }

  // The bytes equal to `byte`.
  uint32_t Equal(uint8_t byte) const {
    uint32_t mask = 0;
    for (int i = 0; i < 16; ++i) mask |= static_cast<uint32_t>(bytes_[i] == byte) << i;
    return mask;
  }
  // The bytes equal to `byte` once the bits of `ignored` are set in them:
  // two bytes that differ in one bit, found with one test.
  uint32_t EqualIgnoring(uint8_t ignored, uint8_t byte) const {
    uint32_t mask = 0;
    for (int i = 0; i < 16; ++i) mask |= static_cast<uint32_t>((bytes_[i] | ignored) == byte) << i;
    return mask;
  }
  // The ASCII letters, A to Z and a to z.
  uint32_t Letters() const {
    uint32_t mask = 0;
    for (int i = 0; i < 16; ++i) {
      const uint8_t c = bytes_[i];
      mask |= static_cast<uint32_t>((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) << i;
    }
    return mask;
  }
  // Stores the sixteen bytes at `to` with every `from` byte made `by`.
  void StoreReplacing(uint8_t* to, uint8_t from, uint8_t by) const {
    for (int i = 0; i < 16; ++i) to[i] = bytes_[i] == from ? by : bytes_[i];
  }

 private:
  std::array<uint8_t, 16> bytes_;
};

#if defined(__SSE2__)
class TSse2ByteBlock {
 public:
  static TSse2ByteBlock Load(const uint8_t* from) {
    return TSse2ByteBlock(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
  }
  static TSse2ByteBlock Filled(uint8_t byte) { return TSse2ByteBlock(Splat(byte)); }
  static TSse2ByteBlock Min(const TSse2ByteBlock& a, const TSse2ByteBlock& b) {
    return TSse2ByteBlock(_mm_min_epu8(a.block_, b.block_));
  }

  uint32_t Equal(uint8_t byte) const { return Mask(_mm_cmpeq_epi8(block_, Splat(byte))); }
  uint32_t EqualIgnoring(uint8_t ignored, uint8_t byte) const {
    return Mask(_mm_cmpeq_epi8(_mm_or_si128(block_, Splat(ignored)), Splat(byte)));
  }
  // A letter is a byte whose lower-case form lies in 'a'..'z': one unsigned
  // range test, done as a signed one on bytes moved by 0x80.
  uint32_t Letters() const {
    const __m128i lower = _mm_or_si128(block_, _mm_set1_epi8(0x20));
    const __m128i shifted =
        _mm_xor_si128(_mm_sub_epi8(lower, _mm_set1_epi8('a')), _mm_set1_epi8(-128));
    return Mask(_mm_cmplt_epi8(shifted, _mm_set1_epi8(static_cast<char>(26 - 128))));
  }
  void StoreReplacing(uint8_t* to, uint8_t from, uint8_t by) const {
    const __m128i hit = _mm_cmpeq_epi8(block_, Splat(from));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to),
                     _mm_or_si128(_mm_andnot_si128(hit, block_), _mm_and_si128(hit, Splat(by))));
  }

 private:
  explicit TSse2ByteBlock(__m128i block) : block_(block) {}
  static __m128i Splat(uint8_t byte) { return _mm_set1_epi8(static_cast<char>(byte)); }
  static uint32_t Mask(__m128i hits) { return static_cast<uint32_t>(_mm_movemask_epi8(hits)); }
  __m128i block_;
};

using TByteBlock = TSse2ByteBlock;
#else
using TByteBlock = TPlainByteBlock;
#endif

}  // namespace platform
