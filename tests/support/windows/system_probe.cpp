// What Windows tells of this process: its count of handles, and the state
// of a page.
#include <windows.h>

#include "work_dir.h"

namespace testsupport {

int OpenDescriptors() {
  DWORD count = 0;
  GetProcessHandleCount(GetCurrentProcess(), &count);
  return static_cast<int>(count);
}

bool PageMapped(std::uintptr_t p) {
  MEMORY_BASIC_INFORMATION info{};
  if (VirtualQuery(reinterpret_cast<void*>(p), &info, sizeof info) == 0) return false;
  return info.State == MEM_COMMIT;
}

}  // namespace testsupport
