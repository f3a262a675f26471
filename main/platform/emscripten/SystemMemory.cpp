// Blocks of memory in a browser: the heap is all there is (a mapping is
// carved from it and cannot be given back in part), so a size-aligned block
// is an aligned allocation.
#include "platform/SystemMemory.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace platform {

void* AllocateSystemBlock(std::size_t size) {
  void* block = std::aligned_alloc(size, size);
  if (!block) throw std::bad_alloc();
  std::memset(block, 0, size);
  return block;
}

void FreeSystemBlock(void* block, std::size_t /*size*/) noexcept { std::free(block); }

}  // namespace platform
