// A temporary folder for a child process to run in; removed with everything
// in it when the object goes. Unlike TempWorkDir it leaves the test's own
// working directory alone, so several may exist at once.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // Absolute path, no trailing slash.
  const std::string& Path() const { return path_; }
  // Path() + "/" + name.
  std::string File(const std::string& name) const;
  // A symbolic link here for every entry of `folder` (as `./play` does with
  // the assets), except the names listed in `except`.
  void LinkEntriesOf(const std::string& folder, const std::vector<std::string>& except = {}) const;
  std::string ReadFile(const std::string& name) const;

 private:
  std::string path_;
};

}  // namespace testsupport
