// Large blocks of memory straight from the operating system, aligned to
// their size: a service every system gives in its own way
// (posix/SystemMemory.cpp here).
#pragma once

#include <cstddef>

namespace platform {

// A block of `size` bytes (a power of two, a multiple of the page size),
// aligned to its size, zero-filled, on large pages where the system offers
// them. Raises std::bad_alloc when there is no memory for it.
void* AllocateSystemBlock(std::size_t size);

// Gives a block of AllocateSystemBlock back, with the size it was asked for.
void FreeSystemBlock(void* block, std::size_t size) noexcept;

}  // namespace platform
