// The blocks small objects are carved out of: slots handed out one after
// the other, a block started when one is full, the block being filled
// started over once empty, and any other block given back to the system by
// its last object. How the world objects lie in them is in
// game_object_list_test.cpp.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ObjectBlocks.h"
#include "work_dir.h"

namespace {

using platform::TObjectBlocks;

constexpr std::size_t kSlot = TObjectBlocks::kSlotSize;

std::uintptr_t Address(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

std::uintptr_t BlockOf(const void* p) { return Address(p) & ~(TObjectBlocks::kBlockSize - 1); }

// Whether the page at `p` still belongs to this process.
bool Mapped(std::uintptr_t p) { return testsupport::PageMapped(p); }

class ObjectBlocksTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!TObjectBlocks::kInUse)
      GTEST_SKIP() << "every object comes from the heap under AddressSanitizer";
  }

  // Takes `count` slots of objects of one size.
  std::vector<void*> Take(std::size_t count) {
    std::vector<void*> slots;
    for (std::size_t i = 0; i < count; ++i) slots.push_back(blocks.Allocate(kSlot));
    return slots;
  }
  void Give(const std::vector<void*>& slots) {
    for (void* slot : slots) blocks.Free(slot, kSlot);
  }

  TObjectBlocks blocks;
};

TEST_F(ObjectBlocksTest, SlotsFollowEachOtherBehindTheBlocksHeader) {
  const std::vector<void*> slots = Take(5);
  EXPECT_EQ(Address(slots[0]) - BlockOf(slots[0]), TObjectBlocks::kHeaderSize);
  for (std::size_t i = 1; i < slots.size(); ++i)
    EXPECT_EQ(Address(slots[i]), Address(slots[i - 1]) + kSlot) << i;
  Give(slots);
}

TEST_F(ObjectBlocksTest, AFullBlockIsFollowedByANewOne) {
  std::vector<void*> slots = Take(TObjectBlocks::kSlotsPerBlock);
  EXPECT_EQ(BlockOf(slots.front()), BlockOf(slots.back())) << "the first block holds all its slots";
  const std::uintptr_t blockEnd = BlockOf(slots.front()) + TObjectBlocks::kBlockSize;
  EXPECT_LE(Address(slots.back()) + kSlot, blockEnd) << "the last slot lies inside the block";
  EXPECT_GT(Address(slots.back()) + 2 * kSlot, blockEnd) << "no room for another slot was left";
  void* next = blocks.Allocate(kSlot);
  EXPECT_NE(BlockOf(next), BlockOf(slots.front()));
  EXPECT_EQ(Address(next) - BlockOf(next), TObjectBlocks::kHeaderSize);
  slots.push_back(next);
  Give(slots);
}

// Freed slots are not handed out again while others of the block live: what
// is made next comes behind what is still there.
TEST_F(ObjectBlocksTest, FreedSlotsAreNotReusedWhileTheBlockHoldsOthers) {
  std::vector<void*> slots = Take(3);
  blocks.Free(slots[0], kSlot);
  blocks.Free(slots[1], kSlot);
  void* next = blocks.Allocate(kSlot);
  EXPECT_EQ(Address(next), Address(slots[2]) + kSlot);
  Give({slots[2], next});
}

// The block being filled, once all its objects are freed, starts over from
// its first slot; it stays the process's.
TEST_F(ObjectBlocksTest, TheBlockBeingFilledStartsOverWhenEmpty) {
  const std::vector<void*> slots = Take(10);
  Give(slots);
  EXPECT_TRUE(Mapped(BlockOf(slots[0])));
  void* next = blocks.Allocate(kSlot);
  EXPECT_EQ(next, slots[0]);
  blocks.Free(next, kSlot);
}

// A block that is no longer being filled goes back to the system with its
// last object, whatever order its objects are freed in; the block being
// filled is not touched.
TEST_F(ObjectBlocksTest, AnOlderBlockGoesBackWithItsLastObject) {
  std::vector<void*> first = Take(TObjectBlocks::kSlotsPerBlock);
  void* inSecond = blocks.Allocate(kSlot);
  const std::uintptr_t firstBlock = BlockOf(first[0]);
  void* last = first[first.size() / 2];
  first.erase(first.begin() + static_cast<std::ptrdiff_t>(first.size() / 2));
  Give(first);
  EXPECT_TRUE(Mapped(firstBlock)) << "the block went while an object lived in it";
  blocks.Free(last, kSlot);
  EXPECT_FALSE(Mapped(firstBlock)) << "the empty block stayed";
  EXPECT_TRUE(Mapped(BlockOf(inSecond)));
  void* next = blocks.Allocate(kSlot);
  EXPECT_EQ(Address(next), Address(inSecond) + kSlot);
  Give({inSecond, next});
}

// Objects larger than a slot come from the heap, and freeing them leaves
// the blocks' counts alone.
TEST_F(ObjectBlocksTest, LargerObjectsComeFromTheHeap) {
  void* slot = blocks.Allocate(kSlot);
  void* large = blocks.Allocate(kSlot + 1);
  EXPECT_NE(BlockOf(large), BlockOf(slot));
  blocks.Free(large, kSlot + 1);
  blocks.Free(nullptr, kSlot);
  blocks.Free(slot, kSlot);
  EXPECT_EQ(blocks.Allocate(kSlot), slot) << "the block did not start over: its count is off";
  blocks.Free(slot, kSlot);
}

TEST_F(ObjectBlocksTest, AnEmptyBlockGoesWithTheBlocks) {
  auto own = std::make_unique<TObjectBlocks>();
  void* slot = own->Allocate(kSlot);
  own->Free(slot, kSlot);
  own.reset();
  EXPECT_FALSE(Mapped(BlockOf(slot)));
}

}  // namespace
