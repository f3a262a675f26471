/*
 * Implements the working-folder rules that every system shares: UTF-8 text to paths and back,
 * existence checks that count dangling links, copies that are whole or absent, the progress file
 * seeded or moved aside, the --level file found, and the scratch folder made and removed.
 * MakeScratch places shipped entries through the system's PlaceShippedEntry. Failures are thrown
 * as Failure, and Cannot adds the unwritable folder as the reason when it is one.
 */
#include "work_folder.h"

#include <chrono>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "command_line.h"
#include "system.h"

namespace launcher {

namespace fs = std::filesystem;

fs::path PathFromUtf8(const std::string& text) {
  return fs::path(std::u8string(text.begin(), text.end()));
}

std::string Utf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

bool Exists(const fs::path& path) {
  std::error_code error;
  // symlink_status rather than status, so a link whose target is gone still counts as present and
  // nothing is placed over it.
  return fs::exists(fs::symlink_status(path, error));
}

void Cannot(const std::string& what, const fs::path& work) {
  // The folder is probed only after something has failed, so the reason is added only when the
  // folder refuses a write.
  if (FolderWritable(work)) throw Failure("cannot " + what);
  throw Failure("cannot " + what + ": " + Utf8(work) + " is not writable");
}

bool CopyWhole(const fs::path& from, const fs::path& to) {
  // Copying to "<to>.copying" and then renaming leaves `to` either untouched or holding the whole
  // new copy. owner_write is added so that a copy of a read-only shipped file can be replaced
  // later. On any error the temporary file is removed and false is returned.
  fs::path temporary = to;
  temporary += ".copying";
  std::error_code error;
  fs::copy_file(from, temporary, fs::copy_options::overwrite_existing, error);
  if (!error) fs::permissions(temporary, fs::perms::owner_write, fs::perm_options::add, error);
  if (!error) fs::rename(temporary, to, error);
  if (error) {
    std::error_code ignored;
    fs::remove(temporary, ignored);
  }
  return !error;
}

std::string KeptMessage(const std::vector<std::string>& kept, const fs::path& work,
                        const fs::path& data) {
  if (kept.empty()) return "";
  std::string names;
  for (const std::string& name : kept) {
    if (!names.empty()) names += ' ';
    names += Utf8(PathFromUtf8(name).make_preferred());
  }
  return "kept your own " + names + " in " + Utf8(work) + " (the shipped ones are in " +
         Utf8(data) + ")";
}

void SeedSave(const fs::path& data, const fs::path& work) {
  // An existing Save, a dangling link included, is the player's and is left alone.
  if (Exists(work / "Save")) return;
  if (!CopyWhole(data / "Save", work / "Save"))
    Cannot("copy the progress file into " + Utf8(work), work);
}

std::string KeepSaveAside(const fs::path& work, const std::string& stem) {
  if (!Exists(work / "Save")) return "";
  const std::string name =
      FreeName("Save." + stem, [&](const std::string& name) { return Exists(work / name); });
  std::error_code error;
  fs::rename(work / "Save", work / name, error);
  if (error) Cannot("keep the old progress file in " + Utf8(work), work);
  return name;
}

fs::path FindLevelFile(const std::string& argument, const fs::path& data) {
  const LevelSource source =
      ResolveLevel(argument, [](const std::string& name) { return Exists(PathFromUtf8(name)); });
  std::error_code error;
  if (source.shipped) {
    const fs::path file = data / source.file;
    if (!fs::is_regular_file(file, error))
      throw Failure("there is no level " + argument + " in " + Utf8(data));
    return file;
  }
  // `error` is shared by both calls, so a failure in either one makes the level unreadable;
  // opening the ifstream checks that the file can actually be read.
  fs::path file = fs::weakly_canonical(fs::absolute(PathFromUtf8(argument), error), error);
  if (error || !fs::is_regular_file(file, error) || !std::ifstream(file, std::ios::binary)) {
    throw Failure("cannot read the level file '" + argument + "'");
  }
  return file;
}

fs::path MakeScratch(const fs::path& data, const fs::path& level_file, const fs::path& temp) {
  std::random_device random;
  std::error_code error;
  fs::path scratch;
  // create_directory returns false when the name is already taken, so a clash tries a new random
  // name, up to 100 times.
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
      // These two are skipped because the scratch folder gets its own level1 from level_file and a
      // fresh Save.
      if (name == "Save" || name == "level1") continue;
      PlaceShippedEntry(entry.path(), scratch / name);
    }
    fs::copy_file(level_file, scratch / "level1");
    std::ofstream save(scratch / "Save", std::ios::binary);
    // The empty Failure only leads into the catch, so the partly made folder is removed.
    if (!(save << "1\r\n" << std::flush)) throw Failure("");
  } catch (const std::exception&) {
    fs::remove_all(scratch, error);
    throw Failure("cannot make a scratch folder in " + Utf8(temp));
  }
  return scratch;
}

bool RemoveScratch(const fs::path& scratch) {
  std::error_code error;
  // Up to 50 tries 100 ms apart, about five seconds in all; it succeeds only when nothing is left,
  // not even a link.
  for (int attempt = 0; attempt < 50; ++attempt) {
    fs::remove_all(scratch, error);
    if (!error && !fs::exists(fs::symlink_status(scratch, error))) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

}  // namespace launcher
