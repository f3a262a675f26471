#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>

#include "shipped_data.h"
#include "work_folder.h"

namespace launcher {

namespace fs = std::filesystem;

namespace {

// The data folders this working folder was linked to, as .linked-data
// lists them, one a line. A record that is no file lists none.
std::vector<std::string> LinkedFolders(const fs::path& record) {
  std::vector<std::string> folders;
  std::error_code error;
  if (!fs::is_regular_file(record, error)) return folders;
  std::ifstream in(record, std::ios::binary);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) folders.push_back(line);
  }
  return folders;
}

class Linker {
 public:
  Linker(const fs::path& data, const fs::path& work)
      : data_(data), work_(work), record_(work / kLinkRecord), folders_(LinkedFolders(record_)) {}

  // Links the shipped `name` where nothing is; relinks a link of ours that
  // points elsewhere; keeps anything else. False when it was kept.
  bool Place(const std::string& name) {
    const fs::path source = data_ / name;
    const fs::path destination = work_ / name;
    std::error_code error;
    const fs::file_status status = fs::symlink_status(destination, error);
    if (fs::is_symlink(status)) {
      const std::string target = Utf8(fs::read_symlink(destination, error));
      if (target == Utf8(source)) return true;
      if (!Ours(target, name)) return false;
      Record(name);
      Relink(source, destination, name);
      return true;
    }
    if (fs::exists(status)) return false;
    Record(name);
    fs::create_symlink(source, destination, error);
    if (error) Cannot(What(name), work_);
    return true;
  }

 private:
  std::string What(const std::string& name) const {
    return "link the shipped " + name + " into " + Utf8(work_);
  }

  // To the letter: the entry in this data folder or in a recorded one.
  bool Ours(const std::string& target, const std::string& name) const {
    if (target == Utf8(data_ / name)) return true;
    return std::any_of(folders_.begin(), folders_.end(),
                       [&](const std::string& folder) { return target == folder + "/" + name; });
  }

  // Written before the first link to this data folder is made, so that no
  // link of ours is ever unrecorded. Never written through a link: it may
  // point anywhere.
  void Record(const std::string& name) {
    if (recorded_) return;
    recorded_ = true;
    const std::string data = Utf8(data_);
    if (std::find(folders_.begin(), folders_.end(), data) != folders_.end()) return;
    std::error_code error;
    if (fs::is_symlink(fs::symlink_status(record_, error))) return;
    std::ofstream out(record_, std::ios::binary | std::ios::app);
    if (!(out << data << '\n' << std::flush)) Cannot(What(name), work_);
    folders_.push_back(data);
  }

  // The new link is made beside and renamed over the old one: the entry is
  // never missing, and a link to a folder is replaced, not written through.
  void Relink(const fs::path& source, const fs::path& destination, const std::string& name) {
    std::random_device random;
    std::ostringstream temporary;
    temporary << '.' << name << ".relink-" << std::hex << random();
    const fs::path beside = work_ / temporary.str();
    std::error_code error;
    fs::create_symlink(source, beside, error);
    if (!error) fs::rename(beside, destination, error);
    if (error) {
      std::error_code ignored;
      fs::remove(beside, ignored);
      Cannot(What(name), work_);
    }
  }

  fs::path data_, work_, record_;
  std::vector<std::string> folders_;
  bool recorded_ = false;
};

}  // namespace

std::vector<std::string> LinkData(const fs::path& data, const fs::path& work) {
  std::vector<std::string> names;
  std::error_code error;
  for (fs::directory_iterator it(data, error), end; !error && it != end; it.increment(error)) {
    const std::string name = Utf8(it->path().filename());
    // Hidden entries are no part of the game's data.
    if (name != "Save" && name[0] != '.') names.push_back(name);
  }
  if (error) throw Failure("cannot read the game's data in " + Utf8(data));
  std::sort(names.begin(), names.end());
  Linker linker(data, work);
  std::vector<std::string> kept;
  for (const std::string& name : names) {
    if (!linker.Place(name)) kept.push_back(name);
  }
  return kept;
}

}  // namespace launcher
