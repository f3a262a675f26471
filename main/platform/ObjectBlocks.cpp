#include "platform/ObjectBlocks.h"

#include "platform/SystemMemory.h"

namespace platform {

TObjectBlocks::~TObjectBlocks() {
  if (current_ && current_->live == 0) ReleaseBlock(current_);
}

void TObjectBlocks::StartBlock() {
  // The block being left is freed by its last object, as any other.
  current_ = new (AllocateSystemBlock(kBlockSize)) TBlockHeader{0};
  next_ = FirstSlot(current_);
  end_ = next_ + kSlotsPerBlock * kSlotSize;
}

void TObjectBlocks::ReleaseBlock(TBlockHeader* block) noexcept {
  FreeSystemBlock(block, kBlockSize);
}

}  // namespace platform
