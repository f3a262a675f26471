// Blocks of memory on POSIX systems: anonymous mappings.
#include "platform/SystemMemory.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>

namespace platform {

void* AllocateSystemBlock(std::size_t size) {
  // Twice the size, so that an aligned block lies somewhere inside; the rest
  // is given back at once.
  void* area =
      ::mmap(nullptr, 2 * size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (area == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(area);
  const std::uintptr_t aligned = (start + size - 1) & ~(size - 1);
  if (aligned > start) ::munmap(area, aligned - start);
  if (aligned + size < start + 2 * size)
    ::munmap(reinterpret_cast<void*>(aligned + size), start + size - aligned);
  // Large pages where the system offers them: a walk over a million small
  // objects then needs a few dozen address translations, not tens of
  // thousands.
  ::madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
  return reinterpret_cast<void*>(aligned);
}

void FreeSystemBlock(void* block, std::size_t size) noexcept { ::munmap(block, size); }

}  // namespace platform
