// The launcher's command line, the same on every system: what it asks for,
// the usage text and the messages of a usage error. All text is UTF-8.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace launcher {

inline constexpr const char* kName = "alkash-street";

enum class Program { Game, Showreel, CheckLevel };

// What the command line asks for.
struct Settings {
  Program program = Program::Game;
  bool reset_progress = false;
  std::optional<std::string> level;       // --level FILE|N
  std::string scale;                      // "", "1" to "8" or "fullscreen"
  std::vector<std::string> checker_args;  // everything after check-level
};

struct Parsed {
  enum class Action { Run, Help, Version, UsageError };
  Action action = Action::Run;
  Settings settings;
  std::string error;  // for UsageError: the message after "alkash-street: "
};

// `args` without the program's own name.
Parsed ParseCommandLine(const std::vector<std::string>& args);

// The help, with the paragraph on where the game runs that the system
// gives (WorkFolderHelp in system.h).
std::string UsageText(const std::string& work_folder_help);
// "alkash-street X.Y.Z\n"
std::string VersionText(const std::string& version);
// What a usage error writes to standard error (before exit status 2): the
// message, the first usage line and where to read more.
std::string UsageErrorText(const std::string& message);

// What --level names: a file, or a shipped level by number. Digits name the
// shipped level unless a file of that name exists (`exists` says).
struct LevelSource {
  bool shipped = false;
  std::string file;  // the argument itself, or "level<N>" in the data
};
template <class Exists>
LevelSource ResolveLevel(const std::string& argument, Exists exists);

// "Save.<stem>", then "-1", "-2", ... while `taken` says so: the name an
// old progress file is kept under.
template <class Taken>
std::string FreeName(const std::string& stem, Taken taken) {
  std::string name = stem;
  for (int n = 1; taken(name); ++n) name = stem + "-" + std::to_string(n);
  return name;
}

bool AllDigits(const std::string& text);

template <class Exists>
LevelSource ResolveLevel(const std::string& argument, Exists exists) {
  if (!AllDigits(argument) || exists(argument)) return {false, argument};
  const size_t first = argument.find_first_not_of('0');
  return {true, "level" + (first == std::string::npos ? std::string("0") : argument.substr(first))};
}

}  // namespace launcher
