#include <algorithm>
#include <cstdint>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "shipped_data.h"
#include "work_folder.h"

namespace launcher {

namespace fs = std::filesystem;

namespace {

using Record = std::map<std::string, std::string>;  // relative path -> fingerprint

// FNV-1a over the bytes, with the size: enough to tell an edited or updated
// file from the copy made, which is all it is asked.
std::string Fingerprint(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return "";
  uint64_t hash = 14695981039346656037ull;
  uint64_t size = 0;
  char buffer[65536];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    const auto count = static_cast<size_t>(in.gcount());
    for (size_t i = 0; i < count; ++i) {
      hash = (hash ^ static_cast<unsigned char>(buffer[i])) * 1099511628211ull;
    }
    size += count;
  }
  std::ostringstream text;
  text << std::hex << hash << '-' << std::dec << size;
  return text.str();
}

// Lines "<fingerprint> <relative path>"; anything else is passed over.
Record ReadRecord(const fs::path& file) {
  Record record;
  std::error_code error;
  if (!fs::is_regular_file(fs::symlink_status(file, error))) return record;
  std::ifstream in(file, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t space = line.find(' ');
    if (space == std::string::npos || space == 0 || space + 1 == line.size()) continue;
    record[line.substr(space + 1)] = line.substr(0, space);
  }
  return record;
}

// Written beside and renamed over the old one: never half a record, and
// never through a link someone put in its place.
bool WriteRecord(const fs::path& file, const Record& record) {
  fs::path temporary = file;
  temporary += ".new";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    for (const auto& [name, fingerprint] : record) out << fingerprint << ' ' << name << '\n';
    if (!out.flush()) return false;
  }
  std::error_code error;
  fs::rename(temporary, file, error);
  if (error) {
    std::error_code ignored;
    fs::remove(temporary, ignored);
  }
  return !error;
}

// The first folder on the way to `relative` that is something else in
// `work` (a file or link of the player's), or "" when the way is clear.
std::string BlockedAt(const fs::path& work, const fs::path& relative) {
  fs::path folder;
  fs::path parent = relative.parent_path();
  for (const fs::path& part : parent) {
    folder /= part;
    std::error_code error;
    const fs::file_status status = fs::symlink_status(work / folder, error);
    if (!fs::exists(status)) return "";
    if (!fs::is_directory(status)) {
      const std::u8string generic = folder.generic_u8string();
      return std::string(generic.begin(), generic.end());
    }
  }
  return "";
}

}  // namespace

std::vector<std::string> CopyData(const fs::path& data, const fs::path& work) {
  std::vector<fs::path> shipped;
  std::error_code error;
  for (fs::recursive_directory_iterator it(data, error), end; !error && it != end;
       it.increment(error)) {
    if (it->is_regular_file(error)) shipped.push_back(fs::relative(it->path(), data, error));
  }
  if (error) throw Failure("cannot read the game's data in " + Utf8(data));
  std::sort(shipped.begin(), shipped.end());

  const fs::path record_file = work / kCopyRecord;
  Record record = ReadRecord(record_file);
  const Record read = record;
  std::set<std::string> kept;
  std::string failed;
  for (const fs::path& relative : shipped) {
    const std::u8string generic = relative.generic_u8string();
    const std::string name(generic.begin(), generic.end());
    if (name == "Save") continue;
    const fs::path source = data / relative;
    const fs::path destination = work / relative;
    const std::string fingerprint = Fingerprint(source);
    if (fingerprint.empty()) {
      failed = name;
      break;
    }
    const fs::file_status status = fs::symlink_status(destination, error);
    if (!fs::exists(status)) {
      if (const std::string blocked = BlockedAt(work, relative); !blocked.empty()) {
        kept.insert(blocked);
        continue;
      }
      fs::create_directories(destination.parent_path(), error);
      if (error || !CopyWhole(source, destination)) {
        failed = name;
        break;
      }
      record[name] = fingerprint;
    } else if (fs::is_regular_file(status)) {
      const std::string present = Fingerprint(destination);
      const auto ours = record.find(name);
      if (present == fingerprint) {
        // The shipped bytes: nothing of the player's to lose.
        record[name] = fingerprint;
      } else if (ours != record.end() && ours->second == present) {
        if (!CopyWhole(source, destination)) {
          failed = name;
          break;
        }
        record[name] = fingerprint;
      } else {
        kept.insert(name);
      }
    } else {
      kept.insert(name);  // a folder or link of the player's
    }
  }
  // What was copied is written down even when a later copy failed.
  if (record != read && !WriteRecord(record_file, record) && failed.empty()) failed = kCopyRecord;
  if (!failed.empty()) Cannot("copy the shipped " + failed + " into " + Utf8(work), work);
  return {kept.begin(), kept.end()};
}

}  // namespace launcher
