// The player's working folder and the scratch folder of --level, by the
// rules every system shares: the progress file seeded once and then the
// game's, an old one kept aside and never deleted, the player's own files
// left alone. How the shipped data gets there is the system's
// (shipped_data.h: linked on Linux, copied on Windows).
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

// UTF-8 text to a path and back.
std::filesystem::path PathFromUtf8(const std::string& text);
std::string Utf8(const std::filesystem::path& path);

// Whether anything is there, a dangling link included.
bool Exists(const std::filesystem::path& path);

// A failure "cannot <what>", with the usual reason added when it is the
// reason: "<work> is not writable".
[[noreturn]] void Cannot(const std::string& what, const std::filesystem::path& work);

// A copy that is whole or absent, and writable (so that it can be replaced,
// and Save written by the game).
bool CopyWhole(const std::filesystem::path& from, const std::filesystem::path& to);

// The message for the shipped entries kept as the player's ('/'-separated,
// relative to `work`), or "" when none was.
std::string KeptMessage(const std::vector<std::string>& kept, const std::filesystem::path& work,
                        const std::filesystem::path& data);

// Copies the shipped Save into `work`, writable, unless one is there.
void SeedSave(const std::filesystem::path& data, const std::filesystem::path& work);

// Renames work's Save to a free "Save.<stem>[-N]" and returns that name;
// "" when there is no Save.
std::string KeepSaveAside(const std::filesystem::path& work, const std::string& stem);

// The file --level names (a file, or a shipped level by its number).
std::filesystem::path FindLevelFile(const std::string& argument, const std::filesystem::path& data);

// A new folder under `temp` holding the shipped data (as the system places
// it), `level_file` as level1 and a progress file at level 1. The caller
// removes it (RemoveScratch).
std::filesystem::path MakeScratch(const std::filesystem::path& data,
                                  const std::filesystem::path& level_file,
                                  const std::filesystem::path& temp);

// Removes the scratch folder; false when it is still there after a few
// tries (Windows refuses while a handle into it is open, and Wine closes an
// ended process's handles a moment later).
bool RemoveScratch(const std::filesystem::path& scratch);

}  // namespace launcher
