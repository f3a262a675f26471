#include "installed_tree.h"

#include "process.h"

namespace testsupport {

InstalledTree::InstalledTree(const std::string& cmake, const std::string& buildDir) {
  // Through sh only to keep cmake's errors with its output; the paths are
  // passed as arguments, never spliced into the script.
  const CommandResult result =
      RunCommand({"sh", "-c", "exec \"$0\" --install \"$1\" --prefix \"$2\" 2>&1", cmake, buildDir,
                  prefix_.Path()});
  ok_ = result.exitCode == 0;
  log_ = result.output;
}

}  // namespace testsupport
