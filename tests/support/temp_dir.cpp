/*
 * Whole-file helpers and temporary folders built on std::filesystem. TempDir makes a uniquely
 * named, owner-only folder under the system's temporary folder, resolves file names against it,
 * and removes it recursively on destruction. TempWorkDir makes that folder the working directory
 * and switches back in its own destructor, which runs before TempDir's removal.
 */
#include "temp_dir.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace testsupport {

std::string ReadWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteWhole(const fs::path& path, const std::string& bytes) {
  // Parent folders are made first; a bare name such as "Save" has no parent and skips this step.
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::vector<std::string> EntriesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// ---------------------------------------------------------------- TempDir

TempDir::TempDir() {
  // A new folder of a random name: making it fails when the name is taken.
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device seed;
  std::mt19937 random(seed());
  // sizeof counts the terminating zero, so the range 0..61 covers only the 62 letters and digits.
  std::uniform_int_distribution<size_t> pick(0, sizeof kLetters - 2);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = "alkash-test-";
    for (int i = 0; i < 6; ++i) name += kLetters[pick(random)];
    const fs::path path = fs::temp_directory_path() / name;
    std::error_code error;
    // create_directory returns false with no error when the name is taken, which leads to another
    // try; any real error throws at once.
    if (fs::create_directory(path, error)) {
      fs::permissions(path, fs::perms::owner_all, fs::perm_options::replace, error);
      path_ = path.string();
      return;
    }
    if (error) throw std::runtime_error("cannot make a temporary folder: " + error.message());
  }
  throw std::runtime_error("cannot make a temporary folder: every name tried is taken");
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps a failing removal from throwing out of the destructor.
  fs::remove_all(path_, ec);
}

std::string TempDir::File(const std::string& name) const { return path_ + "/" + name; }

void TempDir::LinkEntriesOf(const std::string& folder,
                            const std::vector<std::string>& except) const {
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (std::find(except.begin(), except.end(), name) != except.end()) continue;
    // Targets are made absolute so the links resolve from inside the temporary folder.
    fs::create_symlink(fs::absolute(entry.path()), fs::path(path_) / name);
  }
}

std::string TempDir::ReadFile(const std::string& name) const { return ReadWhole(File(name)); }

void TempDir::WriteFile(const std::string& name, const std::string& bytes) const {
  WriteWhole(File(name), bytes);
}

bool TempDir::Exists(const std::string& name) const { return fs::exists(fs::path(path_) / name); }

void TempDir::Remove(const std::string& name) const { fs::remove_all(fs::path(path_) / name); }

// ---------------------------------------------------------------- TempWorkDir

TempWorkDir::TempWorkDir() : previous_(fs::current_path().string()) { fs::current_path(Path()); }

TempWorkDir::~TempWorkDir() {
  std::error_code ec;
  fs::current_path(previous_, ec);
}

}  // namespace testsupport
