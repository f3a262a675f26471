// Temporary folders for tests, removed with everything in them when the
// object goes.
//
//   TempDir       a fresh folder anywhere under the system's temporary
//                 folder, for a child process to run in or a file to be
//                 written to; the test's own working directory stays as it
//                 is, so several may exist at once.
//   TempWorkDir   a TempDir made the working directory for its lifetime
//                 (the game reads and writes every file relative to it); the
//                 old one is restored before the folder goes. The working
//                 directory is process-wide: one TempWorkDir at a time.
//   ReadWhole, WriteWhole
//                 a whole file anywhere, read or written at once.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// Empty when the file cannot be read.
std::string ReadWhole(const std::filesystem::path& path);
// Missing folders are created; throws when the file cannot be written.
void WriteWhole(const std::filesystem::path& path, const std::string& bytes);
// The names in a folder, sorted: what a test compares before and after to
// see that nothing was left behind or taken away.
std::vector<std::string> EntriesIn(const std::filesystem::path& folder);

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
  // Names below use '/' as the separator. Empty when the file cannot be read.
  std::string ReadFile(const std::string& name) const;
  // Missing folders are created; throws when the file cannot be written.
  void WriteFile(const std::string& name, const std::string& bytes) const;
  bool Exists(const std::string& name) const;
  // The file, or the folder with everything in it.
  void Remove(const std::string& name) const;

 private:
  std::string path_;
};

class TempWorkDir : public TempDir {
 public:
  TempWorkDir();
  ~TempWorkDir();

 private:
  std::string previous_;
};

}  // namespace testsupport
