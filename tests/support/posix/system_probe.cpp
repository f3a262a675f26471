// What a POSIX system tells of this process: /proc's list of descriptors,
// mincore for pages.
#include <dirent.h>
#include <sys/mman.h>

#include <cerrno>

#include "work_dir.h"

namespace testsupport {

int OpenDescriptors() {
  int count = 0;
  DIR* d = ::opendir("/proc/self/fd");
  while (dirent* e = ::readdir(d))
    if (e->d_name[0] != '.') ++count;
  ::closedir(d);
  return count;
}

bool PageMapped(std::uintptr_t p) {
  unsigned char resident;
  return ::mincore(reinterpret_cast<void*>(p), 1, &resident) == 0 || errno != ENOMEM;
}

}  // namespace testsupport
