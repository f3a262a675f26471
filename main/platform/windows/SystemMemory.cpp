// Blocks of memory on Windows: pages from VirtualAlloc.
#include "platform/SystemMemory.h"

#include <windows.h>

#include <cstdint>
#include <new>

namespace platform {

void* AllocateSystemBlock(std::size_t size) {
  // An aligned place is found inside a reservation of twice the size, which
  // is then given back and the place taken alone. Another thread may take
  // it in between: then the search starts again.
  for (int attempt = 0; attempt < 16; ++attempt) {
    void* area = VirtualAlloc(nullptr, 2 * size, MEM_RESERVE, PAGE_NOACCESS);
    if (!area) break;
    const auto start = reinterpret_cast<std::uintptr_t>(area);
    const std::uintptr_t aligned = (start + size - 1) & ~(static_cast<std::uintptr_t>(size) - 1);
    VirtualFree(area, 0, MEM_RELEASE);
    // Committed pages read as zeros.
    if (void* block = VirtualAlloc(reinterpret_cast<void*>(aligned), size, MEM_RESERVE | MEM_COMMIT,
                                   PAGE_READWRITE))
      return block;
  }
  throw std::bad_alloc();
}

void FreeSystemBlock(void* block, std::size_t) noexcept { VirtualFree(block, 0, MEM_RELEASE); }

}  // namespace platform
