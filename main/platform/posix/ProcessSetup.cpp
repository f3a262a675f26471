// The process set-up on glibc systems.
#include "platform/ProcessSetup.h"

#include <malloc.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace platform {

// glibc's heap trimming makes Mesa's software renderer many times slower:
// freed memory stays with the program. Large blocks (a picture's file bytes,
// pixels, texels) come from the heap too rather than from a mapping of their
// own each, which glibc would otherwise make for every block from 128 KiB up
// (setting the thresholds by hand stops it from raising that limit), so a
// freed buffer is used again by the next. And the heap asks for large pages:
// on a virtual machine every first touch of a page is a trip to the host,
// and a large page makes 512 of them one.
void TuneHeap() {
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  mallopt(M_TOP_PAD, 64 << 20);
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  // A block at the top of the heap (which grows by the padding if need be):
  // from there to the heap's end nothing has been touched yet.
  void* volatile probe =
      std::malloc(256 << 10);  // volatile: the compiler would drop an unused block
  constexpr uintptr_t kLargePage = 2 << 20;
  const uintptr_t from = (reinterpret_cast<uintptr_t>(probe) + kLargePage - 1) & ~(kLargePage - 1);
  const uintptr_t to = reinterpret_cast<uintptr_t>(sbrk(0)) & ~(kLargePage - 1);
  std::free(probe);
  if (probe && to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

std::vector<std::string> ProgramArguments(int argc, char** argv) { return {argv, argv + argc}; }

std::string ProgramFile() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : self.string();
}

// POSIX streams carry bytes as they are.
void KeepStandardOutputBytes() {}

void IgnoreFileSizeLimitSignal() { ::signal(SIGXFSZ, SIG_IGN); }

}  // namespace platform
