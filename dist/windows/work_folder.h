// The Windows launcher's folders, on std::filesystem alone (so they are
// tested on Linux too): the player's working folder, which holds a copy of
// the shipped data and the progress file Save, and the scratch folder of
// --level.
//
// Windows gives links to ordinary users only in developer mode, so the
// shipped data is copied rather than linked. A file in the working folder
// is the launcher's when its bytes are what the launcher last copied there
// (written down in .copied-data with a fingerprint of those bytes) or the
// shipped ones; only those are replaced when the shipped data changes.
// Anything else there is the player's and stays.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace launcher {

// A failure to tell the player in one line (without the program's name).
class Failure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr const char* kCopyRecord = ".copied-data";

// UTF-8 text to a path and back.
std::filesystem::path PathFromUtf8(const std::string& text);
std::string Utf8(const std::filesystem::path& path);

// Copies into `work` every shipped file of `data` that is missing there or
// still the launcher's and changed in `data`; never Save (SeedSave's). Returns
// the entries kept as the player's ('/'-separated, relative to `work`).
std::vector<std::string> CopyData(const std::filesystem::path& data,
                                  const std::filesystem::path& work);

// The message for what CopyData kept, or "" when it kept nothing.
std::string KeptMessage(const std::vector<std::string>& kept, const std::filesystem::path& work,
                        const std::filesystem::path& data);

// Copies the shipped Save into `work`, writable, unless one is there.
void SeedSave(const std::filesystem::path& data, const std::filesystem::path& work);

// Renames work's Save to a free "Save.<date_time>[-N]" and returns that
// name; "" when there is no Save.
std::string ResetSave(const std::filesystem::path& work, const std::string& date_time);

// The file --level names (a file, or a shipped level by its number).
std::filesystem::path FindLevelFile(const std::string& argument, const std::filesystem::path& data);

// A new folder under `temp` holding a copy of the shipped data, `level_file`
// as level1 and a progress file at level 1. The caller removes it.
std::filesystem::path MakeScratch(const std::filesystem::path& data,
                                  const std::filesystem::path& level_file,
                                  const std::filesystem::path& temp);

}  // namespace launcher
