/*
 * Checks the Save in the working directory the way the game reads it, and replaces one the game
 * could not play from. SaveProblem must run only after the working directory is the work folder;
 * it reads the number with the game's own reader, then checks that "level<N>" resolves to a
 * readable regular file. ReplaceDamagedSave moves the old file aside, seeds the shipped Save and
 * builds the player's message.
 */
#include "progress.h"

#include <fstream>

#include "platform/Errors.h"
#include "platform/FileSystem.h"
#include "platform/TextFiles.h"
#include "work_folder.h"

namespace launcher {

namespace fs = std::filesystem;

namespace {

// The level the shipped progress starts at, for the message.
std::string ShippedLevel(const fs::path& data) {
  try {
    return std::to_string(platform::ReadIntegerFromTextFile(Utf8(data / "Save")));
  } catch (const std::exception&) {
    // An unreadable shipped Save only drops the level from the message; the replacement still goes
    // ahead.
    return "";
  }
}

}  // namespace

std::optional<std::string> SaveProblem() {
  int32_t level = 0;
  try {
    level = platform::ReadIntegerFromTextFile("Save");
  } catch (const std::exception& error) {
    return std::string("it cannot be read (") + error.what() + ")";
  }
  // The game opens "level" and the number, found as ResolvePath finds it.
  const std::string file = "level" + std::to_string(level);
  // Both a regular-file test and an open are made, so a folder or an unreadable file named, say,
  // "level7" for a Save holding 7 still counts as a problem.
  std::error_code error;
  if (fs::is_regular_file(PathFromUtf8(platform::ResolvePath(file)), error) &&
      std::ifstream(PathFromUtf8(platform::ResolvePath(file)), std::ios::binary))
    return std::nullopt;
  return "it names level " + std::to_string(level) + ", which has no level file";
}

std::string ReplaceDamagedSave(const fs::path& data, const fs::path& work,
                               const std::string& date_time, const std::string& problem) {
  const std::string kept = KeepSaveAside(work, "damaged-" + date_time);
  SeedSave(data, work);
  const std::string level = ShippedLevel(data);
  return "your progress file " + Utf8(work / "Save") + " was set aside because " + problem +
         ": the old file is kept as " + Utf8(work / PathFromUtf8(kept)) +
         ", and the game starts from the shipped progress" +
         (level.empty() ? std::string() : " (level " + level + ")");
}

}  // namespace launcher
