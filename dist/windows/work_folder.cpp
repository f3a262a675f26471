/*
 * Keeps the player's working folder in step with the shipped data, and builds the scratch folder
 * used by --level. CopyData lists the shipped files and fingerprints each one. It checks every
 * file against the record in .copied-data: it copies what is missing, replaces what still holds
 * the launcher's last copy, leaves the player's own files alone, and then rewrites the record. In
 * the launcher, CopyData runs first, then ResetSave (only for --reset-progress), then SeedSave,
 * which fills in Save only where none is left. FindLevelFile and MakeScratch give the level run
 * its own folder under the temp directory.
 */
#include "work_folder.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "launcher_options.h"

namespace launcher {

namespace fs = std::filesystem;

namespace {

using Record = std::map<std::string, std::string>;  // relative path -> fingerprint

// FNV-1a over the bytes, with the size: enough to tell an edited or updated
// file from the copy made, which is all it is asked.
std::string Fingerprint(const fs::path& file) {
  // An unreadable file gives "", which CopyData treats as a failed copy. Otherwise the result is
  // the hash in hex, a dash, then the size in decimal, so a 3-byte file ends in "-3".
  std::ifstream in(file, std::ios::binary);
  if (!in) return "";
  uint64_t hash = 14695981039346656037ull;
  uint64_t size = 0;
  char buffer[65536];
  // A short final block makes read() fail while gcount() still holds its bytes, so the `||` hashes
  // that tail too; the loop ends when nothing more was read.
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
  // Going by symlink_status means a link put in place of the record reads as an empty record. With
  // an empty record, every present file that differs from the shipped one counts as the player's.
  if (!fs::is_regular_file(fs::symlink_status(file, error))) return record;
  std::ifstream in(file, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t space = line.find(' ');
    // The split is at the first space, so paths may contain spaces. Lines with no space, a leading
    // space or nothing after the space are skipped, and a repeated path keeps its last
    // fingerprint.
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

// A copy that is whole or absent, and writable, so the next update can
// replace it (Windows refuses to rename over a read-only file).
bool CopyFile(const fs::path& from, const fs::path& to) {
  fs::path temporary = to;
  temporary += ".copying";
  std::error_code error;
  // Overwriting lets a ".copying" file left behind by an interrupted run be replaced.
  fs::copy_file(from, temporary, fs::copy_options::overwrite_existing, error);
  // The shipped file may be read-only, and the copy keeps that mode unless owner write is added
  // here.
  if (!error) fs::permissions(temporary, fs::perms::owner_write, fs::perm_options::add, error);
  if (!error) fs::rename(temporary, to, error);
  if (error) {
    std::error_code ignored;
    fs::remove(temporary, ignored);
  }
  return !error;
}

bool Exists(const fs::path& path) {
  std::error_code error;
  return fs::exists(fs::symlink_status(path, error));
}

// The first folder on the way to `relative` that is something else in
// `work` (a file or link of the player's), or "" when the way is clear.
std::string BlockedAt(const fs::path& work, const fs::path& relative) {
  fs::path folder;
  fs::path parent = relative.parent_path();
  // For "a/b/c.txt" this checks work/a and then work/a/b. A missing folder means the way is clear,
  // since create_directories will make it; a file at work/a returns "a".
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

fs::path PathFromUtf8(const std::string& text) {
  return fs::path(std::u8string(text.begin(), text.end()));
}

std::string Utf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::vector<std::string> CopyData(const fs::path& data, const fs::path& work) {
  std::vector<fs::path> shipped;
  std::error_code error;
  for (fs::recursive_directory_iterator it(data, error), end; !error && it != end;
       it.increment(error)) {
    if (it->is_regular_file(error)) shipped.push_back(fs::relative(it->path(), data, error));
  }
  if (error) throw Failure("cannot read the game's data in " + Utf8(data));
  // Sorting makes the order of copies, and so which file a failure names, the same on every run.
  std::sort(shipped.begin(), shipped.end());

  const fs::path record_file = work / kCopyRecord;
  Record record = ReadRecord(record_file);
  // The record as it was read, so the file is rewritten only when something changed.
  const Record read = record;
  std::set<std::string> kept;
  std::string failed;
  for (const fs::path& relative : shipped) {
    const std::u8string generic = relative.generic_u8string();
    const std::string name(generic.begin(), generic.end());
    // Only the top-level Save is skipped; it belongs to SeedSave and ResetSave.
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
      if (error || !CopyFile(source, destination)) {
        failed = name;
        break;
      }
      record[name] = fingerprint;
    } else if (fs::is_regular_file(status)) {
      const std::string present = Fingerprint(destination);
      const auto ours = record.find(name);
      // There are three cases. Bytes equal to the shipped ones are adopted into the record. Bytes
      // equal to the recorded copy are the launcher's stale copy and get replaced. Anything else
      // is the player's edit and is kept. Example: the record says A and the shipped file is now
      // B; a present A is replaced, while a present C is kept.
      if (present == fingerprint) {
        // The shipped bytes: nothing of the player's to lose.
        record[name] = fingerprint;
      } else if (ours != record.end() && ours->second == present) {
        if (!CopyFile(source, destination)) {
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
  // This is thrown only after the record is written, so files copied before the failure are still
  // recognised as the launcher's next time.
  if (!failed.empty()) throw Failure("cannot copy the shipped " + failed + " into " + Utf8(work));
  return {kept.begin(), kept.end()};
}

std::string KeptMessage(const std::vector<std::string>& kept, const fs::path& work,
                        const fs::path& data) {
  if (kept.empty()) return "";
  std::string names;
  for (const std::string& name : kept) {
    if (!names.empty()) names += ' ';
    // make_preferred turns the '/' separators into '\' on Windows, for the message.
    names += Utf8(PathFromUtf8(name).make_preferred());
  }
  return "kept your own " + names + " in " + Utf8(work) + " (the shipped ones are in " +
         Utf8(data) + ")";
}

void SeedSave(const fs::path& data, const fs::path& work) {
  // Exists goes by symlink_status, so even a dangling link named Save counts as present and is not
  // overwritten.
  if (Exists(work / "Save")) return;
  if (!CopyFile(data / "Save", work / "Save"))
    throw Failure("cannot copy the progress file into " + Utf8(work));
}

std::string ResetSave(const fs::path& work, const std::string& date_time) {
  if (!Exists(work / "Save")) return "";
  // Existing names in `work` mark a backup name as taken, so BackupName moves on to the next "-N"
  // suffix.
  const std::string backup =
      BackupName(date_time, [&](const std::string& name) { return Exists(work / name); });
  std::error_code error;
  fs::rename(work / "Save", work / backup, error);
  if (error) throw Failure("cannot keep the old progress file in " + Utf8(work));
  return backup;
}

fs::path FindLevelFile(const std::string& argument, const fs::path& data) {
  // A bare number is checked as a file name relative to the current folder before it is read as a
  // shipped level.
  const LevelSource source =
      ResolveLevel(argument, [](const std::string& name) { return Exists(PathFromUtf8(name)); });
  std::error_code error;
  if (source.shipped) {
    const fs::path file = data / source.file;
    if (!fs::is_regular_file(file, error))
      throw Failure("there is no level " + argument + " in " + Utf8(data));
    return file;
  }
  // The path is made absolute against the folder the player named it from.
  const fs::path file = fs::absolute(PathFromUtf8(argument), error);
  // Opening the file checks it can really be read, not just that it exists.
  if (error || !fs::is_regular_file(file, error) || !std::ifstream(file, std::ios::binary)) {
    throw Failure("cannot read the level file '" + argument + "'");
  }
  return file;
}

fs::path MakeScratch(const fs::path& data, const fs::path& level_file, const fs::path& temp) {
  std::random_device random;
  std::error_code error;
  fs::path scratch;
  // Up to 100 random names are tried; create_directory returns false when the name is already
  // taken.
  for (int attempt = 0;; ++attempt) {
    if (attempt == 100) throw Failure("cannot make a scratch folder in " + Utf8(temp));
    std::ostringstream name;
    name << kName << "-level." << std::hex << random() << random();
    scratch = temp / name.str();
    if (fs::create_directory(scratch, error)) break;
  }
  try {
    for (const fs::directory_entry& entry : fs::directory_iterator(data)) {
      const fs::path name = entry.path().filename();
      // The shipped Save and level1 are left out, because the chosen level and a fresh Save take
      // their places.
      if (name == "Save" || name == "level1") continue;
      fs::copy(entry.path(), scratch / name, fs::copy_options::recursive);
    }
    fs::copy_file(level_file, scratch / "level1");
    std::ofstream save(scratch / "Save", std::ios::binary);
    // The empty Failure only reaches the catch below, which removes the half-built folder and
    // throws the real message.
    if (!(save << "1\r\n" << std::flush)) throw Failure("");
  } catch (const std::exception&) {
    fs::remove_all(scratch, error);
    throw Failure("cannot make a scratch folder in " + Utf8(temp));
  }
  return scratch;
}

}  // namespace launcher
