#include <string>
#include <vector>

#include "launcher.h"
#include "system.h"

namespace launcher {

// Filled in by the build for the folder this launcher is installed in
// (bin/ of a tree, /usr/games of the Debian package).
std::filesystem::path ProgramsFolder(const std::filesystem::path& here) {
  return here / LAUNCHER_PROGRAMS_DIR;
}
std::filesystem::path DataFolder(const std::filesystem::path& here) {
  return here / LAUNCHER_DATA_DIR;
}

}  // namespace launcher

int main(int argc, char** argv) {
  return launcher::Run(std::vector<std::string>(argv + 1, argv + argc));
}
