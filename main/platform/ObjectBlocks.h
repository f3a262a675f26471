// Memory for many small objects that are made, walked and freed in the
// same order, as the game's world objects are: each is carved out of large
// blocks strictly one after the other, so that a pass over them in the
// order they were made walks memory in order, from one cache line to the
// next.
//
// Each block is 2 MiB, aligned to its size, and begins with a cache line
// that counts its objects still alive; after it come 128-byte slots on
// cache-line boundaries, handed out one after the other. A freed slot is
// not reused on its own: the block goes back to the system once all its
// objects are freed, or, if it is the block being filled, starts over from
// its first slot. So objects made one after the other lie one after the
// other, also after some of them have gone, and freeing them all lets the
// next ones start on a fresh run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

// AddressSanitizer must see each object's own bounds and lifetime: under it
// every object comes from the heap on its own.
#if defined(__SANITIZE_ADDRESS__)
#define PLATFORM_OBJECTS_EACH_ON_THE_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PLATFORM_OBJECTS_EACH_ON_THE_HEAP 1
#endif
#endif

namespace platform {

class TObjectBlocks {
 public:
  static constexpr std::size_t kSlotSize = 128;
  static constexpr std::size_t kBlockSize = std::size_t{1} << 21;
  static constexpr std::size_t kHeaderSize = 64;
  static constexpr std::size_t kSlotsPerBlock = (kBlockSize - kHeaderSize) / kSlotSize;
  // Whether objects are carved out of blocks at all.
#ifdef PLATFORM_OBJECTS_EACH_ON_THE_HEAP
  static constexpr bool kInUse = false;
#else
  static constexpr bool kInUse = true;
#endif

  TObjectBlocks() = default;
  TObjectBlocks(const TObjectBlocks&) = delete;
  TObjectBlocks& operator=(const TObjectBlocks&) = delete;
  // Only once every object is freed: the block being filled goes back to
  // the system. (Blocks that still hold objects are left where they are.)
  ~TObjectBlocks();

  // Memory for an object of `size` bytes: the next slot, or, for an object
  // larger than a slot (or while blocks are not in use), the heap's.
  void* Allocate(std::size_t size) {
    if (!kInUse || size > kSlotSize) return ::operator new(size);
    if (next_ == end_) StartBlock();
    ++current_->live;
    void* slot = next_;
    next_ += kSlotSize;
    return slot;
  }

  // Frees what Allocate gave for the same `size`; null is ignored.
  void Free(void* memory, std::size_t size) noexcept {
    if (!memory) return;
    if (!kInUse || size > kSlotSize) {
      ::operator delete(memory);
      return;
    }
    TBlockHeader* block = BlockOf(memory);
    if (--block->live > 0) return;
    if (block == current_)
      next_ = FirstSlot(block);
    else
      ReleaseBlock(block);
  }

 private:
  struct TBlockHeader {
    std::size_t live;
  };

  static TBlockHeader* BlockOf(void* slot) {
    return reinterpret_cast<TBlockHeader*>(reinterpret_cast<std::uintptr_t>(slot) &
                                           ~(kBlockSize - 1));
  }
  static char* FirstSlot(TBlockHeader* block) {
    return reinterpret_cast<char*>(block) + kHeaderSize;
  }

  void StartBlock();
  static void ReleaseBlock(TBlockHeader* block) noexcept;

  TBlockHeader* current_ = nullptr;
  char* next_ = nullptr;
  char* end_ = nullptr;
};

}  // namespace platform
