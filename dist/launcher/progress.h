// The player's progress file looked at before the game starts, by the
// game's own reading (platform::ReadIntegerFromTextFile): a Save the game
// could not read, or one naming a level that has no level file, would stop
// the game at every start. Such a file is kept aside, never deleted, and the
// game starts from the shipped progress.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace launcher {

// Why the game could not play from the working directory's Save
// ("it cannot be read (Invalid numeric input)", "it names level 7, which
// has no level file"), or nothing when it can. Reads relative to the
// working directory, as the game does.
std::optional<std::string> SaveProblem();

// Keeps work's Save as "Save.damaged-<date_time>[-N]", seeds the shipped
// one, and returns the sentence that tells the player so.
std::string ReplaceDamagedSave(const std::filesystem::path& data, const std::filesystem::path& work,
                               const std::string& date_time, const std::string& problem);

}  // namespace launcher
