// What installs around the programs, checked in a temporary prefix: the
// launcher's command line, the desktop entries, icons and AppStream
// metainfo (through the validators the desktops use), the man page, and the
// Debian package built from the same install rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "installed_tree.h"
#include "process.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::CommandResult;
using testsupport::InstalledTree;
using testsupport::RunCommand;
using testsupport::TempDir;

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void Write(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Runs a command to its end with its standard error in its output.
CommandResult RunWithErrors(std::vector<std::string> argv) {
  argv.insert(argv.begin(), {"sh", "-c", "exec \"$@\" 2>&1", "sh"});
  return RunCommand(argv);
}

// The value of `key` in a desktop entry ("" when missing).
std::string DesktopValue(const std::string& entry, const std::string& key) {
  std::istringstream lines(entry);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  }
  return "";
}

const InstalledTree& Tree() {
  static const InstalledTree tree(CMAKE_BIN, BUILD_DIR);
  return tree;
}

class ProductTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Tree().Ok()) << Tree().Log(); }
  fs::path Share() const { return Tree().Share(); }
};

// ---------------------------------------------------------------- command line

struct CommandLineCase {
  std::string name;
  std::vector<std::string> args;
  int exitCode;
  std::vector<std::string> inStdout;  // parts the standard output must hold
  std::vector<std::string> inStderr;
};

void PrintTo(const CommandLineCase& c, std::ostream* out) { *out << c.name; }

class LauncherCommandLineTest : public ProductTest, public testing::WithParamInterface<CommandLineCase> {};

// The answer comes before any work: the player's folder, with a Save at
// level 4, is left exactly as it was, whatever the options asked for.
TEST_P(LauncherCommandLineTest, AnswersWithoutTouchingTheWorkingFolder) {
  const CommandLineCase& c = GetParam();
  TempDir sandbox;
  const fs::path work = fs::path(sandbox.Path()) / "xdg/alkash-street";
  Write(work / "Save", "4\r\n");

  testsupport::ChildProcess::Options options;
  options.argv = {Tree().Launcher()};
  options.argv.insert(options.argv.end(), c.args.begin(), c.args.end());
  options.workingDirectory = sandbox.Path();
  options.environment = {{"HOME", sandbox.Path()}, {"XDG_DATA_HOME", sandbox.Path() + "/xdg"}};
  options.stdoutFile = sandbox.File("out.txt");
  options.stderrFile = sandbox.File("err.txt");
  testsupport::ChildProcess launcher(options);
  ASSERT_EQ(launcher.WaitForExit(30s), std::optional<int>(c.exitCode)) << sandbox.ReadFile("err.txt");

  const std::string out = sandbox.ReadFile("out.txt"), err = sandbox.ReadFile("err.txt");
  for (const std::string& part : c.inStdout) EXPECT_TRUE(Contains(out, part)) << part << " not in:\n" << out;
  for (const std::string& part : c.inStderr) EXPECT_TRUE(Contains(err, part)) << part << " not in:\n" << err;
  if (c.exitCode == 0) {
    EXPECT_EQ(err, "");
  } else {
    EXPECT_EQ(out, "") << "a usage error belongs on standard error";
  }

  std::vector<std::string> entries;
  for (const auto& entry : fs::directory_iterator(work)) entries.push_back(entry.path().filename().string());
  EXPECT_EQ(entries, std::vector<std::string>{"Save"});
  EXPECT_EQ(Read(work / "Save"), "4\r\n");
}

const std::vector<std::string> kUsage{"Usage: alkash-street [--reset-progress] [--scale N | --fullscreen] [showreel]"};
const std::vector<std::string> kHelp{kUsage[0], "--reset-progress", "--scale N", "--fullscreen",
                                     "--help", "--version", "showreel",
                                     "alkash-street", "every new game starts at level 4",
                                     "start over with\n  alkash-street --reset-progress",
                                     "alkash-street [--scale N | --fullscreen] --level FILE|N", "--level FILE|N",
                                     "alkash-street check-level [--strict] [--preview OUT.png] FILE..."};

INSTANTIATE_TEST_SUITE_P(
    Options, LauncherCommandLineTest,
    testing::Values(CommandLineCase{"Help", {"--help"}, 0, kHelp, {}},
                    CommandLineCase{"ShortHelp", {"-h"}, 0, kHelp, {}},
                    CommandLineCase{"HelpAfterOtherOptions", {"--reset-progress", "showreel", "--help"}, 0, kHelp, {}},
                    CommandLineCase{"Version", {"--version"}, 0, {"alkash-street " PRODUCT_VERSION "\n"}, {}},
                    CommandLineCase{"UnknownOption", {"--fast"}, 2, {}, {"unknown option '--fast'", kUsage[0]}},
                    CommandLineCase{"UnknownCommand", {"play"}, 2, {}, {"unknown command 'play'", kUsage[0]}},
                    CommandLineCase{"UnknownOptionAfterReset",
                                    {"--reset-progress", "--fast"},
                                    2,
                                    {},
                                    {"unknown option '--fast'", kUsage[0]}},
                    CommandLineCase{"LevelWithoutFile", {"--level"}, 2, {}, {"--level needs a level file", kUsage[0]}},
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
                    CommandLineCase{"ScaleWithoutNumber", {"--scale"}, 2, {}, {"'--scale' needs a number", kUsage[0]}},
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
                                    {"for the game only", kUsage[0]}}),
    [](const testing::TestParamInfo<CommandLineCase>& info) { return info.param.name; });

// The window size chosen on the command line reaches the game in
// ALKASH_STREET_SCALE; without an option the variable is passed on as given.
// The game here is a stand-in that writes down what it got.
struct ScaleCase {
  std::string name;
  std::vector<std::string> args;
  std::optional<std::string> given;  // the variable in the launcher's environment
  std::string seen;                  // what the game got ("unset": nothing)
};

void PrintTo(const ScaleCase& c, std::ostream* out) { *out << c.name; }

class LauncherScaleTest : public ProductTest, public testing::WithParamInterface<ScaleCase> {};

TEST_P(LauncherScaleTest, PassesTheChoiceToTheGame) {
  const ScaleCase& c = GetParam();
  TempDir sandbox;
  const fs::path prefix = fs::path(sandbox.Path()) / "prefix";
  fs::create_directories(prefix / "bin");
  fs::copy_file(Tree().Launcher(), prefix / "bin/alkash-street");
  fs::permissions(prefix / "bin/alkash-street", fs::perms::owner_all);
  Write(prefix / "share/alkash-street/Save", "1\r\n");
  Write(prefix / "share/alkash-street/level1", "");
  const fs::path game = prefix / "libexec/alkash-street/main";
  Write(game, "#!/bin/sh\nprintf '%s' \"${ALKASH_STREET_SCALE-unset}\" > \"$SCALE_SEEN\"\n");
  fs::permissions(game, fs::perms::owner_all);

  testsupport::ChildProcess::Options options;
  options.argv = {(prefix / "bin/alkash-street").string()};
  options.argv.insert(options.argv.end(), c.args.begin(), c.args.end());
  options.workingDirectory = sandbox.Path();
  options.environment = {{"HOME", sandbox.Path()},
                         {"XDG_DATA_HOME", sandbox.Path() + "/xdg"},
                         {"SCALE_SEEN", sandbox.File("seen.txt")},
                         {"ALKASH_STREET_SCALE", c.given}};
  options.stderrFile = sandbox.File("err.txt");
  testsupport::ChildProcess launcher(options);
  ASSERT_EQ(launcher.WaitForExit(30s), std::optional<int>(0)) << sandbox.ReadFile("err.txt");
  EXPECT_EQ(sandbox.ReadFile("seen.txt"), c.seen);
  EXPECT_EQ(sandbox.ReadFile("err.txt"), "");
}

INSTANTIATE_TEST_SUITE_P(
    Scales, LauncherScaleTest,
    testing::Values(ScaleCase{"NoOption", {}, std::nullopt, "unset"},
                    ScaleCase{"NoOptionPassesTheGivenValueOn", {}, "3", "3"},
                    ScaleCase{"ScaleTwo", {"--scale", "2"}, std::nullopt, "2"},
                    ScaleCase{"ScaleEightJoined", {"--scale=8"}, std::nullopt, "8"},
                    ScaleCase{"ScaleOne", {"--scale", "1"}, std::nullopt, "1"},
                    ScaleCase{"LastScaleCounts", {"--scale", "2", "--scale", "4"}, std::nullopt, "4"},
                    ScaleCase{"OptionOverGivenValue", {"--fullscreen"}, "2", "fullscreen"},
                    ScaleCase{"FullscreenWithReset", {"--reset-progress", "--fullscreen"}, std::nullopt, "fullscreen"},
                    ScaleCase{"ScaleWithOneLevel", {"--scale", "3", "--level", "1"}, std::nullopt, "3"}),
    [](const testing::TestParamInfo<ScaleCase>& info) { return info.param.name; });

TEST_F(ProductTest, VersionIsTheProjectVersion) {
  const CommandResult version = RunCommand({Tree().Launcher(), "--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.output, "alkash-street " PRODUCT_VERSION "\n");
}

// A launcher that cannot find the game says so, and does not start.
TEST_F(ProductTest, LauncherWithoutTheProgramsSaysWhatIsMissing) {
  TempDir elsewhere;
  fs::copy_file(Tree().Launcher(), elsewhere.File("alkash-street"));
  fs::permissions(elsewhere.File("alkash-street"), fs::perms::owner_all);
  const CommandResult result =
      RunWithErrors({"env", "HOME=" + elsewhere.Path(), "XDG_DATA_HOME=", elsewhere.File("alkash-street")});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_TRUE(Contains(result.output, "alkash-street: the programs are missing")) << result.output;
  EXPECT_FALSE(fs::exists(elsewhere.File(".local"))) << "it prepared a folder for a game it cannot run";
}

// The level checker, through the launcher: installed beside the programs,
// checking files named relative to where the user is, against the installed
// data, with the checker's own exit status.
TEST_F(ProductTest, LauncherRunsTheLevelChecker) {
  EXPECT_TRUE(fs::exists(fs::path(Tree().Programs()) / "check-level"));
  TempDir here;
  Write(fs::path(here.Path()) / "mine", "<ASFALT>\nType= \"8\"\n</ASFALT>\n<TREE></TREE>\n");
  Write(fs::path(here.Path()) / "broken", "<ASFALT>\nType= \"9\"\n</ASFALT>\n");
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string part;
  } cases[] = {
      {{"mine"}, 0, "mine:4:2: warning: unknown kind 'TREE'"},
      {{"--strict", "mine"}, 1, "mine: 0 errors, 1 warning"},
      {{"broken"}, 2, "broken:2:1: error: ASFALT of Type 9 has no picture: Could not open file: Image\\asflt9.bmp"},
      {{"--help"}, 0, "usage: check-level"},
  };
  for (const Case& c : cases) {
    // sh -c COMMAND FOLDER LAUNCHER ARGS...: run where the files are.
    std::string command = "cd \"$0\" && HOME=\"$0\" XDG_DATA_HOME= exec \"$1\" check-level";
    for (size_t i = 0; i < c.args.size(); ++i) command += " \"${" + std::to_string(i + 2) + "}\"";
    std::vector<std::string> argv{"sh", "-c", command + " 2>&1", here.Path(), Tree().Launcher()};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const CommandResult result = RunCommand(argv);
    EXPECT_EQ(result.exitCode, c.exitCode) << c.args.back() << "\n" << result.output;
    EXPECT_TRUE(Contains(result.output, c.part)) << c.part << " not in:\n" << result.output;
  }
  EXPECT_FALSE(fs::exists(fs::path(here.Path()) / ".local")) << "checking prepared a working folder";
}

// ---------------------------------------------------------------- desktop

struct DesktopCase {
  std::string file;
  std::string exec;
  std::string icon;
};

void PrintTo(const DesktopCase& c, std::ostream* out) { *out << c.file; }

class DesktopEntryTest : public ProductTest, public testing::WithParamInterface<DesktopCase> {};

TEST_P(DesktopEntryTest, ValidatesAndNamesTheLauncherAndItsIcons) {
  const DesktopCase& c = GetParam();
  const fs::path path = Share() / "applications" / c.file;
  ASSERT_TRUE(fs::exists(path)) << path;
  const CommandResult validation = RunWithErrors({"desktop-file-validate", path.string()});
  EXPECT_EQ(validation.exitCode, 0) << validation.output;
  EXPECT_EQ(validation.output, "") << "warnings or hints";

  const std::string entry = Read(path);
  EXPECT_EQ(DesktopValue(entry, "Exec"), c.exec);
  EXPECT_EQ(DesktopValue(entry, "Icon"), c.icon);
  // The icon theme gets every common size, each a PNG of that size.
  for (int size : {16, 32, 48, 64, 128, 256}) {
    const std::string dims = std::to_string(size) + "x" + std::to_string(size);
    const fs::path icon = Share() / "icons/hicolor" / dims / "apps" / (c.icon + ".png");
    const std::string png = Read(icon);
    ASSERT_GE(png.size(), 24u) << icon;
    EXPECT_EQ(png.substr(1, 3), "PNG") << icon;
    const auto be32 = [&png](size_t at) {
      return (static_cast<unsigned char>(png[at]) << 24) | (static_cast<unsigned char>(png[at + 1]) << 16) |
             (static_cast<unsigned char>(png[at + 2]) << 8) | static_cast<unsigned char>(png[at + 3]);
    };
    EXPECT_EQ(be32(16), size) << icon;  // IHDR width
    EXPECT_EQ(be32(20), size) << icon;  // and height
  }
}

INSTANTIATE_TEST_SUITE_P(
    Entries, DesktopEntryTest,
    testing::Values(DesktopCase{"alkash-street.desktop", "alkash-street", "alkash-street"},
                    DesktopCase{"alkash-street-showreel.desktop", "alkash-street showreel", "alkash-street-showreel"}),
    [](const testing::TestParamInfo<DesktopCase>& info) { return info.param.icon == "alkash-street" ? "Game" : "Showreel"; });

TEST_F(ProductTest, MetainfoValidatesAndNamesTheGameAndItsVersion) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(Share() / "metainfo")) files.push_back(entry.path());
  ASSERT_EQ(files.size(), 1u);
  const CommandResult validation =
      RunWithErrors({"appstreamcli", "validate", "--pedantic", "--no-net", files[0].string()});
  EXPECT_EQ(validation.exitCode, 0) << validation.output;
  EXPECT_TRUE(Contains(validation.output, "Validation was successful.")) << validation.output;
  EXPECT_FALSE(Contains(validation.output, "pedantic") || Contains(validation.output, "info"))
      << validation.output;

  const std::string metainfo = Read(files[0]);
  EXPECT_TRUE(Contains(metainfo, "<launchable type=\"desktop-id\">alkash-street.desktop</launchable>"));
  EXPECT_TRUE(fs::exists(Share() / "applications/alkash-street.desktop"));
  EXPECT_TRUE(Contains(metainfo, "<binary>alkash-street</binary>"));
  EXPECT_TRUE(Contains(metainfo, "<release version=\"" PRODUCT_VERSION "\"")) << metainfo;
}

TEST_F(ProductTest, ManPageRendersWithoutWarningsAndTellsHowToStartOver) {
  const fs::path page = Share() / "man/man6/alkash-street.6";
  ASSERT_TRUE(fs::exists(page));
  // Only the warnings reach the output; the page itself goes to /dev/null.
  const CommandResult warnings = RunCommand(
      {"sh", "-c", "LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l \"$0\" 2>&1 >/dev/null", page.string()});
  EXPECT_EQ(warnings.exitCode, 0);
  EXPECT_EQ(warnings.output, "");

  const CommandResult text =
      RunCommand({"sh", "-c", "LC_ALL=C.UTF-8 MANWIDTH=80 man -l \"$0\" | col -b", page.string()});
  EXPECT_TRUE(Contains(text.output, "alkash-street " PRODUCT_VERSION)) << text.output;
  EXPECT_TRUE(Contains(text.output, "--reset-progress")) << text.output;
  EXPECT_TRUE(Contains(text.output, "alkash-street --reset-progress")) << text.output;
  EXPECT_TRUE(Contains(text.output, "XDG_DATA_HOME")) << text.output;
  EXPECT_TRUE(Contains(text.output, "alkash-street [--scale N | --fullscreen] --level FILE|N")) << text.output;
  EXPECT_TRUE(Contains(text.output, "--scale N")) << text.output;
  EXPECT_TRUE(Contains(text.output, "ALKASH_STREET_SCALE")) << text.output;
  EXPECT_TRUE(Contains(text.output, "alkash-street check-level")) << text.output;
}

// ---------------------------------------------------------------- package

TEST(DebianPackageTest, HoldsTheWholeProductAndItsRuntimeDependencies) {
  TempDir out;
  const CommandResult build = RunWithErrors(
      {CPACK_BIN, "-G", "DEB", "--config", std::string(BUILD_DIR) + "/CPackConfig.cmake", "-B", out.Path()});
  ASSERT_EQ(build.exitCode, 0) << build.output;
  const std::string deb = out.File("alkash-street_" PRODUCT_VERSION "_amd64.deb");
  ASSERT_TRUE(fs::exists(deb)) << build.output;

  const CommandResult contents = RunCommand({"dpkg-deb", "--contents", deb});
  ASSERT_EQ(contents.exitCode, 0);
  for (const std::string path : {
           "./usr/bin/alkash-street",
           "./usr/libexec/alkash-street/main",
           "./usr/libexec/alkash-street/showreel",
           "./usr/libexec/alkash-street/check-level",
           "./usr/share/alkash-street/Save",
           "./usr/share/alkash-street/level4",
           "./usr/share/alkash-street/Image/alkash.bmp",
           "./usr/share/alkash-street/Image/gui/back.bmp",
           "./usr/share/alkash-street/sydney.md2",
           "./usr/share/alkash-street/thunderstorm.ogg",
           "./usr/share/applications/alkash-street.desktop",
           "./usr/share/applications/alkash-street-showreel.desktop",
           "./usr/share/icons/hicolor/48x48/apps/alkash-street.png",
           "./usr/share/icons/hicolor/256x256/apps/alkash-street-showreel.png",
           "./usr/share/metainfo/io.github.alkash_street.alkash_street.metainfo.xml",
           "./usr/share/man/man6/alkash-street.6",
           "./usr/share/doc/alkash-street/copyright",
       }) {
    EXPECT_TRUE(Contains(contents.output, " " + path + "\n") || Contains(contents.output, " " + path + " -> "))
        << path << " not in the package:\n"
        << contents.output;
  }
  // Only the product: no tests, benchmarks or repository files.
  for (const std::string stray : {"_tests", "bench_", ".gitattributes"}) {
    EXPECT_FALSE(Contains(contents.output, stray)) << stray << " in the package";
  }
  // The launcher and the programs can be run by anyone.
  for (const std::string program :
       {"./usr/bin/alkash-street", "./usr/libexec/alkash-street/main", "./usr/libexec/alkash-street/check-level"}) {
    const size_t at = contents.output.find(" " + program + "\n");
    ASSERT_NE(at, std::string::npos);
    const size_t line = contents.output.rfind('\n', at) + 1;
    EXPECT_EQ(contents.output.substr(line, 10), "-rwxr-xr-x") << program;
  }

  const CommandResult fields = RunCommand({"dpkg-deb", "--field", deb, "Package", "Version", "Depends"});
  EXPECT_TRUE(Contains(fields.output, "Package: alkash-street\n")) << fields.output;
  EXPECT_TRUE(Contains(fields.output, "Version: " PRODUCT_VERSION "\n")) << fields.output;
  // Found in the programs by dpkg-shlibdeps, and those they only open at
  // run time, named by hand.
  for (const std::string dependency : {"libsdl2-2.0-0", "libirrlicht1.8", "libespeak-ng1", "libvorbisfile3",
                                       "libfreetype6", "libfontconfig1", "espeak-ng-data", "fonts-dejavu-extra",
                                       "libgl1-mesa-dri"}) {
    EXPECT_TRUE(Contains(fields.output, dependency)) << dependency << " not in:\n" << fields.output;
  }
}

}  // namespace
