// How the shipped data gets into the player's working folder. The rules
// are the same on every system (the player's own files and links stay, and
// are named; nothing is ever written into the shipped data); the means
// differ, and the system chooses (PrepareShippedData in system.h):
//
//   LinkData   links to the shipped entries (Linux). A link is the
//              launcher's only when it points, to the letter, at the entry
//              in this data folder or in one the folder was linked to
//              before, each written down in .linked-data before its first
//              link is made. A link anywhere else is the player's, whatever
//              its folders are called.
//   CopyData   copies (Windows, whose links need a privilege). A copy is the
//              launcher's while its bytes are what the launcher last copied
//              there (written down in .copied-data with a fingerprint) or
//              the shipped ones; only those are replaced when the shipped
//              data changes.
//
// Both leave Save to SeedSave, and return the shipped entries kept as the
// player's ('/'-separated, relative to `work`), in byte order. They are
// plain std::filesystem, so both are tested on Linux.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace launcher {

inline constexpr const char* kLinkRecord = ".linked-data";
inline constexpr const char* kCopyRecord = ".copied-data";

std::vector<std::string> LinkData(const std::filesystem::path& data,
                                  const std::filesystem::path& work);

std::vector<std::string> CopyData(const std::filesystem::path& data,
                                  const std::filesystem::path& work);

}  // namespace launcher
