// The process set-up on glibc systems.
#include "platform/ProcessSetup.h"

#include <langinfo.h>
#include <locale.h>
#include <malloc.h>
#include <signal.h>
#include <strings.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

bool NamesUtf8(const char* locale) {
  return locale && (strcasestr(locale, "UTF-8") || strcasestr(locale, "utf8"));
}

// What `locale charmap` tells: the character type the environment asks for
// can be loaded and is UTF-8. Read into a locale object of its own, so that
// the process's locale (and any thread using it) is left alone.
bool EnvironmentCharacterTypeIsUtf8() {
  const locale_t fromEnvironment = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  if (!fromEnvironment) return false;
  const bool utf8 = std::strcmp(::nl_langinfo_l(CODESET, fromEnvironment), "UTF-8") == 0;
  ::freelocale(fromEnvironment);
  return utf8;
}

}  // namespace

void PrepareProcess() {
  TuneHeap();
  EnsureUtf8CharacterType();
}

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

// SDL's X11 message box draws its text in the character type of the
// environment: without a UTF-8 one the Russian text silently disappears.
void EnsureUtf8CharacterType() {
  if (!EnvironmentCharacterTypeIsUtf8()) setenv("LC_ALL", "C.UTF-8", 1);
  const char* all = std::getenv("LC_ALL");
  if (all && *all) {
    if (!NamesUtf8(all)) setenv("LC_ALL", "C.UTF-8", 1);
    return;
  }
  const char* ctype = std::getenv("LC_CTYPE");
  if (!ctype || !*ctype) ctype = std::getenv("LANG");
  if (!NamesUtf8(ctype)) setenv("LC_CTYPE", "C.UTF-8", 1);
}

std::vector<std::string> ProgramArguments(int argc, char** argv) { return {argv, argv + argc}; }

// POSIX streams carry bytes as they are.
void KeepStandardOutputBytes() {}

void IgnoreFileSizeLimitSignal() { ::signal(SIGXFSZ, SIG_IGN); }

}  // namespace platform
