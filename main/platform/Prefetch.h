// A hint to the memory: the bytes at an address will be read soon, so they
// may be fetched while the processor does other work. It changes no
// result; where the compiler offers no way to give it, it does nothing.
#pragma once

namespace platform {

inline void Prefetch(const void* address) {
#if defined(__GNUC__) || defined(__clang__)
  __builtin_prefetch(address);
#else
  static_cast<void>(address);
#endif
}

}  // namespace platform
