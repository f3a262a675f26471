// The launcher's command line and naming rules, which are plain text: its
// options and messages (the same on every system), and the quoting of a
// child's command line and the path rules it follows on Windows.
#include "command_line.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "case_names.h"
#include "temp_dir.h"
#include "windows/command_quoting.h"

namespace {

using launcher::Parsed;
using launcher::Program;
using Action = Parsed::Action;
using Args = std::vector<std::string>;

// One row of the Run table: the arguments the launcher gets and every setting ParseCommandLine
// must produce for them. An empty level means no --level was given. An empty scale means neither
// --scale nor --fullscreen was given, and the word "fullscreen" in scale is how --fullscreen shows
// up in the settings. `what` becomes the test's name through NameFromWhat.
struct RunCase {
  const char* what;
  Args args;
  Program program;
  bool reset_progress;
  std::optional<std::string> level;
  std::string scale;
  Args checker_args;
};

class CommandLineRuns : public testing::TestWithParam<RunCase> {};

TEST_P(CommandLineRuns, SetWhatTheyName) {
  const RunCase& c = GetParam();
  const Parsed parsed = launcher::ParseCommandLine(c.args);
  // ASSERT rather than EXPECT: if the parse did not end in Run, the settings mean nothing, so the
  // rest is skipped and the parser's error text is printed instead.
  ASSERT_EQ(parsed.action, Action::Run) << parsed.error;
  EXPECT_EQ(parsed.settings.program, c.program);
  EXPECT_EQ(parsed.settings.reset_progress, c.reset_progress);
  EXPECT_EQ(parsed.settings.level, c.level);
  EXPECT_EQ(parsed.settings.scale, c.scale);
  EXPECT_EQ(parsed.settings.checker_args, c.checker_args);
}

// The rows pin down several rules. The word after --level is its value even when it looks like an
// option ("--help"). A later --scale overrides an earlier one ("2" then "3" gives "3"), and
// --fullscreen may repeat. Everything after check-level goes to the checker untouched, "--help"
// and "a b" included, while options before it still count ("--level 1 check-level x" keeps level
// "1").
INSTANTIATE_TEST_SUITE_P(
    Launcher, CommandLineRuns,
    testing::Values(
        RunCase{"nothing plays the game", {}, Program::Game, false, {}, "", {}},
        RunCase{"showreel", {"showreel"}, Program::Showreel, false, {}, "", {}},
        RunCase{"reset progress", {"--reset-progress"}, Program::Game, true, {}, "", {}},
        RunCase{"reset progress of the showreel",
                {"--reset-progress", "showreel"},
                Program::Showreel,
                true,
                {},
                "",
                {}},
        RunCase{"level as two words",
                {"--level", "my level"},
                Program::Game,
                false,
                "my level",
                "",
                {}},
        RunCase{"level with equals", {"--level=3"}, Program::Game, false, "3", "", {}},
        RunCase{"level may look like an option",
                {"--level", "--help"},
                Program::Game,
                false,
                "--help",
                "",
                {}},
        RunCase{"scale as two words", {"--scale", "1"}, Program::Game, false, {}, "1", {}},
        RunCase{"scale with equals", {"--scale=8"}, Program::Game, false, {}, "8", {}},
        RunCase{"the last scale counts",
                {"--scale", "2", "--scale=3"},
                Program::Game,
                false,
                {},
                "3",
                {}},
        RunCase{"fullscreen",
                {"--fullscreen", "--fullscreen"},
                Program::Game,
                false,
                {},
                "fullscreen",
                {}},
        RunCase{"scale with a level",
                {"--scale", "2", "--level", "1"},
                Program::Game,
                false,
                "1",
                "2",
                {}},
        RunCase{"checker takes the rest",
                {"check-level", "--strict", "--help", "a b"},
                Program::CheckLevel,
                false,
                {},
                "",
                {"--strict", "--help", "a b"}},
        RunCase{"checker alone", {"check-level"}, Program::CheckLevel, false, {}, "", {}},
        RunCase{"checker after a level",
                {"--level", "1", "check-level", "x"},
                Program::CheckLevel,
                false,
                "1",
                "",
                {"x"}}),
    testsupport::NameFromWhat());

// One row of the error table: arguments that must end in Action::UsageError with exactly this
// message.
struct ErrorCase {
  const char* what;
  Args args;
  std::string message;
};

class CommandLineErrors : public testing::TestWithParam<ErrorCase> {};

// Both checks are EXPECT, so a wrong action and a wrong text are reported together.
TEST_P(CommandLineErrors, AreUsageErrorsWithTheirMessages) {
  const Parsed parsed = launcher::ParseCommandLine(GetParam().args);
  EXPECT_EQ(parsed.action, Action::UsageError);
  EXPECT_EQ(parsed.error, GetParam().message);
}

// The first mistake is reported even when --help follows it. --scale takes one digit from 1 to 8,
// so "0", "9", "12" and the empty "--scale=" are refused with the value quoted. --scale and
// --fullscreen clash in either order, and they, like --level, are refused next to showreel or
// check-level. The wording differs from row to row and is compared verbatim.
INSTANTIATE_TEST_SUITE_P(
    Launcher, CommandLineErrors,
    testing::Values(
        ErrorCase{"unknown option", {"--bogus"}, "unknown option '--bogus'"},
        ErrorCase{"unknown short option", {"-x"}, "unknown option '-x'"},
        ErrorCase{"unknown command", {"play"}, "unknown command 'play'"},
        ErrorCase{"an error before help wins", {"--bogus", "--help"}, "unknown option '--bogus'"},
        ErrorCase{
            "level without a value", {"--level"}, "--level needs a level file or a level number"},
        ErrorCase{"scale without a value", {"--scale"}, "'--scale' needs a number from 1 to 8"},
        ErrorCase{
            "scale below one", {"--scale", "0"}, "'--scale' takes a number from 1 to 8, not '0'"},
        ErrorCase{
            "scale above eight", {"--scale=9"}, "'--scale' takes a number from 1 to 8, not '9'"},
        ErrorCase{"scale of two digits",
                  {"--scale", "12"},
                  "'--scale' takes a number from 1 to 8, not '12'"},
        ErrorCase{"scale empty", {"--scale="}, "'--scale' takes a number from 1 to 8, not ''"},
        ErrorCase{"scale after fullscreen",
                  {"--fullscreen", "--scale", "2"},
                  "'--scale' and '--fullscreen' exclude each other"},
        ErrorCase{"fullscreen after scale",
                  {"--scale", "2", "--fullscreen"},
                  "'--scale' and '--fullscreen' exclude each other"},
        ErrorCase{"scale of the showreel",
                  {"--scale", "2", "showreel"},
                  "'--scale' and '--fullscreen' are for the game only"},
        ErrorCase{"fullscreen of the checker",
                  {"--fullscreen", "check-level", "x"},
                  "'--scale' and '--fullscreen' are for the game only"},
        ErrorCase{"level of the showreel",
                  {"--level", "1", "showreel"},
                  "--level plays the game, not the demo"},
        ErrorCase{"level with reset",
                  {"--reset-progress", "--level", "1"},
                  "--level leaves the progress alone: no --reset-progress with it"}),
    testsupport::NameFromWhat());

TEST(LauncherCommandLine, HelpAndVersionWinOverWhatFollows) {
  // --help wins over the unknown option after it, and --version wins over the stray "x" after it
  // once the valid --scale before it has been read.
  EXPECT_EQ(launcher::ParseCommandLine({"--help", "--bogus"}).action, Action::Help);
  EXPECT_EQ(launcher::ParseCommandLine({"-h"}).action, Action::Help);
  EXPECT_EQ(launcher::ParseCommandLine({"--scale", "2", "--version", "x"}).action, Action::Version);
  // VersionText puts the program's name before the version it is given and ends the line.
  EXPECT_EQ(launcher::VersionText("1.2.3"), "alkash-street 1.2.3\n");
}

TEST(LauncherCommandLine, UsageErrorNamesTheFirstUsageLineAndHelp) {
  // A usage error is three lines: the message after the program's name, the first line of the
  // usage, and a pointer to --help.
  EXPECT_EQ(launcher::UsageErrorText("unknown option '--x'"),
            "alkash-street: unknown option '--x'\n"
            "Usage: alkash-street [--reset-progress] [--scale N | --fullscreen] [showreel]\n"
            "Try 'alkash-street --help' for more.\n");
}

// The help is one text on every system but for the paragraph that says
// where the game runs, which the system gives.
TEST(LauncherCommandLine, HelpHoldsTheSystemsParagraphOnWhereTheGameRuns) {
  // UsageText takes the system's paragraph as its argument; the test passes a recognisable one so
  // that its place in the help can be found.
  const std::string help = launcher::UsageText("The game runs in HERE.\n");
  // rfind with a start of 0 can only match at the very beginning, which makes this a starts-with
  // check on the usage line.
  EXPECT_EQ(
      help.rfind("Usage: alkash-street [--reset-progress] [--scale N | --fullscreen] [showreel]\n",
                 0),
      0u);
  // The system's paragraph must sit between the sentence ending "tells more)." and the one
  // beginning "After the last level", after a blank line.
  const size_t check = help.find("tells more).\n\nThe game runs in HERE.\nAfter the last level");
  EXPECT_NE(check, std::string::npos) << help;
  // The help ends with the --reset-progress example. Its 33 characters are the two-space indent,
  // the 13-character program name, a space, the 16-character option and the newline.
  EXPECT_EQ(help.substr(help.size() - 33), "  alkash-street --reset-progress\n");
}

// How the C runtime and CommandLineToArgvW split a command line (their
// documented rules, without the program name's special case): what the
// quoting is checked against.
Args SplitLikeWindows(const std::string& line) {
  // Each pass of the outer loop reads one argument; i only moves forward, so the line is read
  // once.
  Args args;
  size_t i = 0;
  while (true) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    // Blanks at the end add no argument: "x " splits to just "x". An empty argument can only come
    // from a pair of quotes.
    if (i == line.size()) return args;
    std::string arg;
    // quoted flips at each quote that is not escaped; while it is set, spaces and tabs belong to
    // the argument.
    bool quoted = false;
    while (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
      // Backslashes are counted as a run first, because what they mean depends on whether a quote
      // follows them.
      size_t backslashes = 0;
      while (i < line.size() && line[i] == '\\') ++backslashes, ++i;
      if (i < line.size() && line[i] == '"') {
        // Before a quote, each pair of backslashes gives one backslash. Three backslashes and a
        // quote give one backslash, and the odd one left over escapes the quote.
        arg.append(backslashes / 2, '\\');
        if (backslashes % 2 == 1) {
          arg += '"';
        } else if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
          // Inside quotes, two quotes in a row give one literal quote, and the argument stays
          // quoted.
          arg += '"';
          ++i;
        } else {
          // An unescaped quote only opens or closes quoting and adds nothing itself, so "a"b reads
          // as ab.
          quoted = !quoted;
        }
        ++i;
      } else {
        // Backslashes not followed by a quote are kept as they are, which is why C:\levels\a needs
        // no quoting.
        arg.append(backslashes, '\\');
        // An unquoted blank is left unread, so the inner loop ends the argument there.
        if (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) arg += line[i++];
      }
    }
    // Pushed even when empty, so "" yields an empty argument.
    args.push_back(arg);
  }
}

// One row of the quoting table: an argument and the exact text QuoteArgument must turn it into.
struct QuoteCase {
  const char* what;
  std::string argument;
  std::string quoted;
};

class ArgumentQuoting : public testing::TestWithParam<QuoteCase> {};

TEST_P(ArgumentQuoting, IsReadBackAsItWas) {
  const QuoteCase& c = GetParam();
  EXPECT_EQ(launcher::QuoteArgument(c.argument), c.quoted);
  // Putting x and y around the quoted text shows that it reads back as one argument. It is neither
  // split at its blanks nor run into its neighbours.
  EXPECT_EQ(SplitLikeWindows("x " + launcher::QuoteArgument(c.argument) + " y"),
            (Args{"x", c.argument, "y"}));
}

// Quotes are added only for an empty argument or one holding a space, tab or quote; backslashes
// alone and server paths stay bare. Inside quotes, a backslash run before a quote is doubled and
// one more escapes the quote, so a\"b becomes "a\\\"b". A trailing run is doubled only when the
// closing quote follows it. %, ^, & and | get no treatment, since this splitting gives them no
// meaning.
INSTANTIATE_TEST_SUITE_P(
    Launcher, ArgumentQuoting,
    testing::Values(QuoteCase{"plain", "level1", "level1"}, QuoteCase{"empty", "", "\"\""},
                    QuoteCase{"space", "my level", "\"my level\""},
                    QuoteCase{"tab", "a\tb", "\"a\tb\""},
                    QuoteCase{"quote", "say \"hi\"", "\"say \\\"hi\\\"\""},
                    QuoteCase{"lone quote", "\"", "\"\\\"\""},
                    QuoteCase{"backslashes alone stay", "C:\\levels\\a", "C:\\levels\\a"},
                    QuoteCase{"backslash before a quote", "a\\\"b", "\"a\\\\\\\"b\""},
                    QuoteCase{"trailing backslash when quoted", "C:\\My Levels\\",
                              "\"C:\\My Levels\\\\\""},
                    QuoteCase{"trailing backslashes unquoted", "C:\\x\\\\", "C:\\x\\\\"},
                    QuoteCase{"server path", "\\\\server\\share", "\\\\server\\share"},
                    QuoteCase{"russian", "уровень 1", "\"уровень 1\""},
                    QuoteCase{"percent and carets are nothing to it", "%PATH%^&|", "%PATH%^&|"}),
    testsupport::NameFromWhat());

TEST(LauncherCommandLine, CommandLineJoinsQuotedArguments) {
  const Args arguments{"C:\\Program Files\\alkash-street\\check-level.exe", "--data",
                       "C:\\Program Files\\a\\data", "", "x\"y"};
  // Each argument is quoted by the same rules and the arguments are joined with single spaces.
  // Splitting the result gives back the same five, the empty one included.
  EXPECT_EQ(launcher::CommandLine(arguments),
            "\"C:\\Program Files\\alkash-street\\check-level.exe\" --data \"C:\\Program "
            "Files\\a\\data\" \"\" "
            "\"x\\\"y\"");
  EXPECT_EQ(SplitLikeWindows(launcher::CommandLine(arguments)), arguments);
}

struct AbsoluteCase {
  const char* what;
  std::string path;
  bool absolute;
};

class WindowsAbsolutePaths : public testing::TestWithParam<AbsoluteCase> {};

TEST_P(WindowsAbsolutePaths, AreDriveOrServerPaths) {
  EXPECT_EQ(launcher::IsWindowsAbsolute(GetParam().path), GetParam().absolute);
}

INSTANTIATE_TEST_SUITE_P(Launcher, WindowsAbsolutePaths,
                         testing::Values(AbsoluteCase{"drive", "C:\\Users\\a\\AppData\\Local",
                                                      true},
                                         AbsoluteCase{"drive with slash", "d:/x", true},
                                         AbsoluteCase{"drive root", "C:\\", true},
                                         AbsoluteCase{"server", "\\\\server\\share", true},
                                         AbsoluteCase{"long path", "\\\\?\\C:\\x", true},
                                         AbsoluteCase{"empty", "", false},
                                         AbsoluteCase{"relative", "AppData\\Local", false},
                                         AbsoluteCase{"drive relative", "C:AppData", false},
                                         AbsoluteCase{"drive letter alone", "C:", false},
                                         AbsoluteCase{"rooted without drive", "\\Users", false},
                                         AbsoluteCase{"three slashes", "\\\\\\x", false},
                                         AbsoluteCase{"unix", "/home/a", false}),
                         testsupport::NameFromWhat());

// An argument of digits only names a shipped level, read as a number so leading zeros go ("007" is
// level7, "000" is level0). The exception is when a file of exactly that name exists, as "2" does
// here. Anything else, "3a", "-1" and the empty string included, is a file name used unchanged.
// The exists lambda answers from the set, so no real files are involved.
TEST(LauncherLevel, DigitsNameShippedLevelsUnlessSuchAFileExists) {
  std::set<std::string> files{"2", "mine"};
  auto exists = [&](const std::string& name) { return files.count(name) > 0; };
  struct {
    std::string argument;
    bool shipped;
    std::string file;
  } cases[] = {{"3", true, "level3"},   {"007", true, "level7"}, {"0", true, "level0"},
               {"000", true, "level0"}, {"2", false, "2"},       {"mine", false, "mine"},
               {"3a", false, "3a"},     {"", false, ""},         {"-1", false, "-1"}};
  for (const auto& c : cases) {
    const launcher::LevelSource source = launcher::ResolveLevel(c.argument, exists);
    EXPECT_EQ(source.shipped, c.shipped) << c.argument;
    EXPECT_EQ(source.file, c.file) << c.argument;
  }
}

// FreeName returns the name itself when it is free. Otherwise it appends -1, -2, ... and takes the
// first free one: with the name and its "-1" taken, the answer ends in "-2".
TEST(LauncherSave, FreeNameCountsUpPastTakenNames) {
  std::set<std::string> taken;
  auto is_taken = [&](const std::string& name) { return taken.count(name) > 0; };
  EXPECT_EQ(launcher::FreeName("Save.20261217-180000", is_taken), "Save.20261217-180000");
  taken = {"Save.20261217-180000", "Save.20261217-180000-1"};
  EXPECT_EQ(launcher::FreeName("Save.20261217-180000", is_taken), "Save.20261217-180000-2");
}

}  // namespace
