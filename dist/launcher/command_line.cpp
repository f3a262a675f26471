/*
 * Turns the launcher's argument list into a Parsed result (an action plus Settings) and builds the
 * help, version and usage-error texts. ParseCommandLine reads the arguments left to right and
 * returns as soon as it meets help, version or a bad argument. "check-level" hands everything
 * after it to the checker. The allowed combinations are checked only after the whole list has been
 * read. UsageText puts the caller's working-folder paragraph between the two halves of the help,
 * and UsageErrorText repeats only the first usage line.
 */
#include "command_line.h"

#include <cctype>

namespace launcher {

namespace {

// The part before and after the paragraph on the working folder.
const char kUsageStart[] =
    "Usage: alkash-street [--reset-progress] [--scale N | --fullscreen] [showreel]\n"
    "       alkash-street [--scale N | --fullscreen] --level FILE|N\n"
    "       alkash-street check-level [--strict] [--preview OUT.png] FILE...\n"
    "Plays the street game \"Дорога домой\" (its texts are Russian): walk home up the\n"
    "street, keeping clear of the passers-by. With \"showreel\", plays the 3D demo\n"
    "that comes with it (it needs a sound output).\n"
    "\n"
    "Options:\n"
    "  --reset-progress  start over from level 1; the old Save is kept beside it\n"
    "  --level FILE|N    play the level file FILE (or the shipped level N) as\n"
    "                    level 1, in a scratch folder of its own: your progress\n"
    "                    and your working folder stay as they are\n"
    "  --scale N         show the game N times as large (N = 1 to 8), every pixel\n"
    "                    a square of N x N, the window centred on the screen\n"
    "  --fullscreen      fill the screen: the largest such enlargement that fits,\n"
    "                    centred on black\n"
    "  --help            show this help and exit\n"
    "  --version         show the version and exit\n"
    "\n"
    "\"check-level FILE...\" checks level files as the game reads them and reports\n"
    "every mistake as file:line:column; --preview draws a whole level into a\n"
    "picture (\"alkash-street check-level --help\" tells more).\n"
    "\n";
// Closes the help text; UsageText puts the working-folder paragraph just before it.
const char kUsageEnd[] =
    "After the last level every new game starts at level 4 again: start over with\n"
    "  alkash-street --reset-progress\n";

// If text is shorter than prefix, compare sees the shorter part, which never matches, so the
// result is false.
bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// Only action and error are set; the settings stay at their defaults.
Parsed UsageError(std::string message) {
  Parsed parsed;
  parsed.action = Parsed::Action::UsageError;
  parsed.error = std::move(message);
  return parsed;
}

}  // namespace

// The first decisive argument wins: "--bogus --help" gives an unknown-option error, while "--help
// --bogus" gives Help.
Parsed ParseCommandLine(const std::vector<std::string>& args) {
  Parsed parsed;
  Settings& s = parsed.settings;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "-h" || arg == "--help") {
      parsed.action = Parsed::Action::Help;
      return parsed;
    }
    if (arg == "--version") {
      parsed.action = Parsed::Action::Version;
      return parsed;
    }
    if (arg == "--reset-progress") {
      s.reset_progress = true;
    } else if (arg == "--level") {
      if (i + 1 >= args.size()) return UsageError("--level needs a level file or a level number");
      // The next argument is taken as the level whatever it looks like, even "--scale".
      s.level = args[++i];
    } else if (StartsWith(arg, "--level=")) {
      // "--level=" is 8 characters, so "--level=3" gives "3"; "--level=" alone gives an empty
      // level.
      s.level = arg.substr(8);
    } else if (arg == "--scale" || StartsWith(arg, "--scale=")) {
      std::string value;
      if (arg == "--scale") {
        if (i + 1 >= args.size()) return UsageError("'--scale' needs a number from 1 to 8");
        value = args[++i];
      } else {
        // "--scale=" is also 8 characters: "--scale=4" gives "4".
        value = arg.substr(8);
      }
      // Exactly one digit from '1' to '8': "10", "0" and "" are all refused.
      if (value.size() != 1 || value[0] < '1' || value[0] > '8') {
        return UsageError("'--scale' takes a number from 1 to 8, not '" + value + "'");
      }
      // Repeating --scale is allowed and the last value wins; an earlier --fullscreen is not.
      if (s.scale == "fullscreen")
        return UsageError("'--scale' and '--fullscreen' exclude each other");
      s.scale = value;
    } else if (arg == "--fullscreen") {
      // An empty scale means neither option was given, so --fullscreen may be repeated.
      if (!s.scale.empty() && s.scale != "fullscreen") {
        return UsageError("'--scale' and '--fullscreen' exclude each other");
      }
      s.scale = "fullscreen";
    } else if (arg == "showreel") {
      s.program = Program::Showreel;
    } else if (arg == "check-level") {
      // Everything after it is the checker's.
      s.program = Program::CheckLevel;
      // The rest is copied unread, so "check-level --help" goes to the checker instead of giving
      // this launcher's help.
      s.checker_args.assign(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
      break;
    } else if (StartsWith(arg, "-")) {
      return UsageError("unknown option '" + arg + "'");
    } else {
      return UsageError("unknown command '" + arg + "'");
    }
  }
  // This runs after the loop so the order does not matter: "--scale 2 showreel" fails just as
  // "showreel --scale 2" does.
  if (!s.scale.empty() && s.program != Program::Game) {
    return UsageError("'--scale' and '--fullscreen' are for the game only");
  }
  // The checker ignores the rest, as it does on Linux.
  if (s.level && s.program == Program::Showreel)
    return UsageError("--level plays the game, not the demo");
  // Without --level, --reset-progress is allowed with any program.
  if (s.level && s.program == Program::Game && s.reset_progress) {
    return UsageError("--level leaves the progress alone: no --reset-progress with it");
  }
  return parsed;
}

std::string UsageText(const std::string& work_folder_help) {
  return kUsageStart + work_folder_help + kUsageEnd;
}

std::string VersionText(const std::string& version) {
  return std::string(kName) + " " + version + "\n";
}

std::string UsageErrorText(const std::string& message) {
  // Only the first usage line, with its newline, is kept: find gives the index of the first '\n',
  // and one is added.
  const std::string usage = kUsageStart;
  return std::string(kName) + ": " + message + "\n" + usage.substr(0, usage.find('\n') + 1) +
         "Try '" + kName + " --help' for more.\n";
}

bool AllDigits(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text) {
    // The cast avoids passing a negative char, such as a byte of UTF-8 text, to isdigit, which is
    // undefined.
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

}  // namespace launcher
