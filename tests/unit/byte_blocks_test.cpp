// Byte blocks: every test on sixteen bytes gives the mask of the bytes in
// its class, the same in the plain form and in the one this machine uses,
// for every byte value in every place of the block.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>

#include "platform/ByteBlocks.h"

namespace {

using platform::TByteBlock;
using platform::TPlainByteBlock;

// Block `n` of 256 holds byte (n + 17 i) mod 256 at place i: over all of
// them every byte value stands in every place.
std::array<uint8_t, 16> Block(int n) {
  std::array<uint8_t, 16> bytes;
  for (int i = 0; i < 16; ++i) bytes[i] = static_cast<uint8_t>(n + 17 * i);
  return bytes;
}

template <class Test>
uint32_t MaskOf(const std::array<uint8_t, 16>& bytes, Test test) {
  uint32_t mask = 0;
  for (int i = 0; i < 16; ++i) mask |= static_cast<uint32_t>(test(bytes[i])) << i;
  return mask;
}

TEST(ByteBlocks, MasksHoldTheBytesOfEachClass) {
  for (int n = 0; n < 256; ++n) {
    const auto bytes = Block(n);
    const TByteBlock fast = TByteBlock::Load(bytes.data());
    const TPlainByteBlock plain = TPlainByteBlock::Load(bytes.data());
    for (const int byte : {0, 10, 13, int{'"'}, int{'<'}, int{'>'}, int{'_'}, 0x80, 0xFF}) {
      const uint32_t expected = MaskOf(bytes, [&](uint8_t c) { return c == byte; });
      EXPECT_EQ(fast.Equal(static_cast<uint8_t>(byte)), expected)
          << "block " << n << ", byte " << byte;
      EXPECT_EQ(plain.Equal(static_cast<uint8_t>(byte)), expected)
          << "block " << n << ", byte " << byte;
    }
    // "<" and ">" differ in one bit: one test finds both, and nothing else.
    const uint32_t angles = MaskOf(bytes, [](uint8_t c) { return c == '<' || c == '>'; });
    EXPECT_EQ(fast.EqualIgnoring('<' ^ '>', '>'), angles) << "block " << n;
    EXPECT_EQ(plain.EqualIgnoring('<' ^ '>', '>'), angles) << "block " << n;
    const uint32_t letters =
        MaskOf(bytes, [](uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
    EXPECT_EQ(fast.Letters(), letters) << "block " << n;
    EXPECT_EQ(plain.Letters(), letters) << "block " << n;
  }
}

TEST(ByteBlocks, StoreReplacingChangesOnlyThatByte) {
  for (int n = 0; n < 256; ++n) {
    const auto bytes = Block(n);
    std::array<uint8_t, 16> expected = bytes, fast{}, plain{};
    for (uint8_t& c : expected)
      if (c == 13) c = ' ';
    TByteBlock::Load(bytes.data()).StoreReplacing(fast.data(), 13, ' ');
    TPlainByteBlock::Load(bytes.data()).StoreReplacing(plain.data(), 13, ' ');
    EXPECT_EQ(fast, expected) << "block " << n;
    EXPECT_EQ(plain, expected) << "block " << n;
  }
}

// The smallest byte of many blocks, byte by byte: a zero anywhere shows.
TEST(ByteBlocks, MinKeepsTheSmallerByteOfEachPlace) {
  TByteBlock fast = TByteBlock::Filled(0xFF);
  TPlainByteBlock plain = TPlainByteBlock::Filled(0xFF);
  std::array<uint8_t, 16> least;
  least.fill(0xFF);
  for (int n = 1; n < 256; n += 37) {
    const auto bytes = Block(n);
    fast = TByteBlock::Min(fast, TByteBlock::Load(bytes.data()));
    plain = TPlainByteBlock::Min(plain, TPlainByteBlock::Load(bytes.data()));
    for (int i = 0; i < 16; ++i) least[i] = std::min(least[i], bytes[i]);
    for (const int byte : {0, 1, 2, 5, 0x11}) {
      const uint32_t expected = MaskOf(least, [&](uint8_t c) { return c == byte; });
      EXPECT_EQ(fast.Equal(static_cast<uint8_t>(byte)), expected) << "after block " << n;
      EXPECT_EQ(plain.Equal(static_cast<uint8_t>(byte)), expected) << "after block " << n;
    }
  }
  EXPECT_NE(fast.Equal(0), 0u) << "the blocks held a zero";
}

}  // namespace
