// The product as a user's machine has it: `cmake --install` of the build
// into a temporary prefix, removed with the object. Paths follow the default
// install folders (bin, libexec, share).
#pragma once

#include <string>

#include "temp_dir.h"

namespace testsupport {

class InstalledTree {
 public:
  // Installs `buildDir` with the `cmake` program given.
  InstalledTree(const std::string& cmake, const std::string& buildDir);

  // Whether the install succeeded, and what it printed (for failures).
  bool Ok() const { return ok_; }
  const std::string& Log() const { return log_; }

  const std::string& Prefix() const { return prefix_.Path(); }
  std::string Launcher() const { return Prefix() + "/bin/alkash-street"; }
  std::string Programs() const { return Prefix() + "/libexec/alkash-street"; }
  std::string Data() const { return Prefix() + "/share/alkash-street"; }
  std::string Share() const { return Prefix() + "/share"; }

 private:
  TempDir prefix_;
  bool ok_ = false;
  std::string log_;
};

}  // namespace testsupport
