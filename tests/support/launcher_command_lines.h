// The launcher's answers on the command line, one table for every system:
// the install tests run it against the installed launcher, the Windows
// tests against alkash-street.exe under Wine. Each answer comes before any
// work: the player's folder is left as it was.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace testsupport {

// One launcher invocation and what it must produce. `args` are the arguments, `exitCode` is the
// expected status, and inStdout and inStderr list text fragments for each stream. `name` is what
// PrintTo prints for the case.
struct CommandLineCase {
  std::string name;
  std::vector<std::string> args;
  int exitCode;
  std::vector<std::string> inStdout;  // parts the standard output must hold
  std::vector<std::string> inStderr;
};

// GoogleTest names the case by its name, not by its bytes.
inline void PrintTo(const CommandLineCase& c, std::ostream* out) { *out << c.name; }

// The exit codes fall into three groups. Help and version exit with 0 and expect their text on
// standard output. Malformed command lines exit with 2, and most of them also expect the usage
// line on stderr. A well-formed --level whose file or number cannot be found exits with 1.
inline std::vector<CommandLineCase> LauncherCommandLines() {
  const std::vector<std::string> kUsage{
      "Usage: alkash-street [--reset-progress] [--scale N | --fullscreen] [showreel]"};
  // These are the fragments every help case expects, starting with the usage line. Two of them
  // span a line break followed by two spaces of indentation, so the help output must keep that
  // layout exactly for them to match.
  const std::vector<std::string> kHelp{
      kUsage[0],
      "--reset-progress",
      "--scale N",
      "--fullscreen",
      "--help",
      "--version",
      "showreel",
      "alkash-street",
      "every new game starts at level 4",
      "start over with\n  alkash-street --reset-progress",
      "alkash-street [--scale N | --fullscreen] --level FILE|N",
      "--level FILE|N",
      "alkash-street check-level [--strict] [--preview OUT.png] FILE..."};
  // The cases cover both spellings, `--scale N` and `--scale=N`. They show that --help still wins
  // after other options, and that scale values 0, 9, 22 and "big" are all rejected. The Version
  // case splices in PRODUCT_VERSION through string-literal concatenation, so this header compiles
  // only where that macro is defined as a string.
  return {

      CommandLineCase{"Help", {"--help"}, 0, kHelp, {}},
      CommandLineCase{"ShortHelp", {"-h"}, 0, kHelp, {}},
      CommandLineCase{
          "HelpAfterOtherOptions", {"--reset-progress", "showreel", "--help"}, 0, kHelp, {}},
      CommandLineCase{"Version", {"--version"}, 0, {"alkash-street " PRODUCT_VERSION "\n"}, {}},
      CommandLineCase{"UnknownOption", {"--fast"}, 2, {}, {"unknown option '--fast'", kUsage[0]}},
      CommandLineCase{"UnknownCommand", {"play"}, 2, {}, {"unknown command 'play'", kUsage[0]}},
      CommandLineCase{"UnknownOptionAfterReset",
                      {"--reset-progress", "--fast"},
                      2,
                      {},
                      {"unknown option '--fast'", kUsage[0]}},
      CommandLineCase{
          "LevelWithoutFile", {"--level"}, 2, {}, {"--level needs a level file", kUsage[0]}},
      CommandLineCase{"LevelOfTheDemo",
                      {"--level", "1", "showreel"},
                      2,
                      {},
                      {"--level plays the game, not the demo", kUsage[0]}},
      CommandLineCase{"LevelWithReset",
                      {"--reset-progress", "--level", "1"},
                      2,
                      {},
                      {"--level leaves the progress alone"}},
      CommandLineCase{"LevelFileMissing",
                      {"--level", "no-such-level"},
                      1,
                      {},
                      {"alkash-street: cannot read the level file 'no-such-level'"}},
      CommandLineCase{"LevelNumberNotShipped", {"--level=9"}, 1, {}, {"there is no level 9 in"}},
      CommandLineCase{
          "ScaleWithoutNumber", {"--scale"}, 2, {}, {"'--scale' needs a number", kUsage[0]}},
      CommandLineCase{"ScaleZero", {"--scale", "0"}, 2, {}, {"not '0'", kUsage[0]}},
      CommandLineCase{"ScaleNine", {"--scale=9"}, 2, {}, {"not '9'", kUsage[0]}},
      CommandLineCase{"ScaleWord", {"--scale", "big"}, 2, {}, {"not 'big'", kUsage[0]}},
      CommandLineCase{"ScaleTwoDigits", {"--scale", "22"}, 2, {}, {"not '22'", kUsage[0]}},
      CommandLineCase{"ScaleAndFullscreen",
                      {"--scale", "2", "--fullscreen"},
                      2,
                      {},
                      {"exclude each other", kUsage[0]}},
      CommandLineCase{"FullscreenAndScale",
                      {"--fullscreen", "--scale=2"},
                      2,
                      {},
                      {"exclude each other", kUsage[0]}},
      CommandLineCase{"ScaleForTheShowreel",
                      {"showreel", "--scale", "2"},
                      2,
                      {},
                      {"for the game only", kUsage[0]}},
      CommandLineCase{"ScaleForTheChecker",
                      {"--fullscreen", "check-level", "level1"},
                      2,
                      {},
                      {"for the game only", kUsage[0]}}};
}

}  // namespace testsupport
