// The Windows launcher's rules that need no Windows: its command line (the
// same options and texts as the Linux launcher, dist/alkash-street.in), the
// quoting of a child's command line, and the small naming rules. All text
// is UTF-8; the launcher converts at the system's boundary.
#pragma once

#include <functional>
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

std::string UsageText();
// "alkash-street X.Y.Z\n"
std::string VersionText(const std::string& version);
// What a usage error writes to standard error (before exit status 2): the
// message, the first usage line and where to read more.
std::string UsageErrorText(const std::string& message);

// One argument as the C runtime's and CommandLineToArgvW's parsers read it
// back exactly: quoted when it is empty or holds a space, tab or quote, with
// backslashes doubled only where a quote follows them.
std::string QuoteArgument(const std::string& argument);
// The arguments joined by single spaces, each quoted as above.
std::string CommandLine(const std::vector<std::string>& arguments);

// Whether a path is absolute for Windows: "C:\..." or "C:/...", or a UNC
// path "\\server\...". A value like LOCALAPPDATA counts only when it is.
bool IsWindowsAbsolute(const std::string& path);

// What --level names: a file, or a shipped level by number. Digits name the
// shipped level unless a file of that name exists (`exists` is asked).
struct LevelSource {
  bool shipped = false;
  std::string file;  // the argument itself, or "level<N>" in the data
};
LevelSource ResolveLevel(const std::string& argument,
                         const std::function<bool(const std::string&)>& exists);

// The name the old progress file is kept under by --reset-progress:
// "Save.<date>-<time>", then "-1", "-2", ... while `taken` says so.
std::string BackupName(const std::string& date_time,
                       const std::function<bool(const std::string&)>& taken);

}  // namespace launcher
