// How the back end sets up the heap: large blocks (a picture's bytes,
// pixels and texels) come from the heap and are used again once freed,
// rather than each being a mapping of its own whose pages the kernel must
// hand out afresh; and the heap is marked for large pages.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "render_fixture.h"

namespace rendertest {
namespace {

// The kernel's flags of the mapping that holds `address` (VmFlags in
// /proc/self/smaps), empty if none holds it.
std::string FlagsOfMappingAt(const void* address) {
  const auto at = reinterpret_cast<uintptr_t>(address);
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  bool inside = false;
  while (std::getline(smaps, line)) {
    uintptr_t from = 0, to = 0;
    char dash = 0;
    if (std::sscanf(line.c_str(), "%lx%c%lx", &from, &dash, &to) == 3 && dash == '-') {
      inside = from <= at && at < to;
    } else if (inside && line.rfind("VmFlags:", 0) == 0) {
      return line.substr(8) + " ";
    }
  }
  return {};
}

TEST_F(RenderTest, LargeBlocksComeFromTheHeapWithLargePages) {
  constexpr size_t kPictureBytes = 688 * 446 * 4;
  char* block = static_cast<char*>(std::malloc(kPictureBytes));
  ASSERT_NE(block, nullptr);
  std::memset(block, 1, kPictureBytes);
  // Within the heap: below its end, where a mapping of its own would lie far above.
  EXPECT_LE(block + kPictureBytes, static_cast<char*>(sbrk(0)));
  EXPECT_NE(FlagsOfMappingAt(block).find(" hg "), std::string::npos)
      << "the heap's flags:" << FlagsOfMappingAt(block);
  std::free(block);
  char* again = static_cast<char*>(std::malloc(kPictureBytes));
  EXPECT_LE(again + kPictureBytes, static_cast<char*>(sbrk(0)));
  std::free(again);
}

}  // namespace
}  // namespace rendertest
