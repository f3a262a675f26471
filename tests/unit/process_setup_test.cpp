// The process set-up: large blocks served from the heap once it is tuned.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdlib>

#include "platform/ObjectBlocks.h"
#include "platform/ProcessSetup.h"

namespace {

// ---------------------------------------------------------------- heap

// A buffer of a megabyte (a picture's pixels) comes from the heap, not from
// a mapping of its own that would be made and unmade at every use, and
// freeing it gives nothing back to the system.
TEST(TunedHeapTest, LargeBuffersStayWithTheHeap) {
  // The tuning is glibc's; under AddressSanitizer the heap is the sanitizer's.
  if (!platform::TObjectBlocks::kInUse) GTEST_SKIP() << "the heap is AddressSanitizer's";
  platform::TuneHeap();
  const struct mallinfo2 before = mallinfo2();
  void* volatile buffer = std::malloc(1 << 20);  // volatile: kept, not optimised away
  const struct mallinfo2 holding = mallinfo2();
  std::free(buffer);
  const struct mallinfo2 after = mallinfo2();
  EXPECT_EQ(holding.hblks, before.hblks) << "the buffer was mapped on its own";
  EXPECT_GE(after.arena, holding.arena) << "the heap was trimmed";
}

}  // namespace
