// What installs around the programs, checked in a temporary prefix: the
// launcher's command line, the desktop entries, icons and AppStream
// metainfo (through the validators the desktops use), the man page, and the
// Debian package built from the same install rules.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "launcher_command_lines.h"
#include "launcher_folder.h"
#include "wait.h"

namespace producttest {
namespace {

namespace fs = std::filesystem;

// The value of `key` in a desktop entry ("" when missing).
std::string DesktopValue(const std::string& entry, const std::string& key) {
  std::istringstream lines(entry);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  }
  return "";
}

// ---------------------------------------------------------------- command line

using testsupport::CommandLineCase;

class LauncherCommandLineTest : public ProductTest,
                                public testing::WithParamInterface<CommandLineCase> {};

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
  ASSERT_EQ(launcher.WaitForExit(30s), std::optional<int>(c.exitCode))
      << sandbox.ReadFile("err.txt");

  const std::string out = sandbox.ReadFile("out.txt"), err = sandbox.ReadFile("err.txt");
  for (const std::string& part : c.inStdout)
    EXPECT_TRUE(Contains(out, part)) << part << " not in:\n" << out;
  for (const std::string& part : c.inStderr)
    EXPECT_TRUE(Contains(err, part)) << part << " not in:\n" << err;
  if (c.exitCode == 0) {
    EXPECT_EQ(err, "");
  } else {
    EXPECT_EQ(out, "") << "a usage error belongs on standard error";
  }

  std::vector<std::string> entries;
  for (const auto& entry : fs::directory_iterator(work))
    entries.push_back(entry.path().filename().string());
  EXPECT_EQ(entries, std::vector<std::string>{"Save"});
  EXPECT_EQ(Read(work / "Save"), "4\r\n");
}

INSTANTIATE_TEST_SUITE_P(Options, LauncherCommandLineTest,
                         testing::ValuesIn(testsupport::LauncherCommandLines()),
                         [](const testing::TestParamInfo<CommandLineCase>& info) {
                           return info.param.name;
                         });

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
  // A level file is checked before it is played: this checker finds it fine.
  Write(prefix / "libexec/alkash-street/check-level", "#!/bin/sh\n");
  fs::permissions(prefix / "libexec/alkash-street/check-level", fs::perms::owner_all);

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
    testing::Values(
        ScaleCase{"NoOption", {}, std::nullopt, "unset"},
        ScaleCase{"NoOptionPassesTheGivenValueOn", {}, "3", "3"},
        ScaleCase{"ScaleTwo", {"--scale", "2"}, std::nullopt, "2"},
        ScaleCase{"ScaleEightJoined", {"--scale=8"}, std::nullopt, "8"},
        ScaleCase{"ScaleOne", {"--scale", "1"}, std::nullopt, "1"},
        ScaleCase{"LastScaleCounts", {"--scale", "2", "--scale", "4"}, std::nullopt, "4"},
        ScaleCase{"OptionOverGivenValue", {"--fullscreen"}, "2", "fullscreen"},
        ScaleCase{"FullscreenWithReset",
                  {"--reset-progress", "--fullscreen"},
                  std::nullopt,
                  "fullscreen"},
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
  const CommandResult result = RunWithErrors(
      {"env", "HOME=" + elsewhere.Path(), "XDG_DATA_HOME=", elsewhere.File("alkash-street")});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_TRUE(Contains(result.output, "alkash-street: the programs are missing")) << result.output;
  EXPECT_FALSE(fs::exists(elsewhere.File(".local")))
      << "it prepared a folder for a game it cannot run";
}

// ---------------------------------------------------------------- working folder

// The launcher's links are known by where they point, to the letter: the
// data of this tree, or a data folder the launcher linked this folder to
// before (another install, a tree since moved). A player's link elsewhere
// stays and is named, whatever its folders are called, dangling or not.
TEST_F(LauncherFolderTest, OnlyItsOwnLinksAreRelinked) {
  const fs::path mine = Sandbox() / "mylevels/assets/level1";
  const fs::path backup = Sandbox() / "backup/alkash-street/level2";
  Write(mine, "mine\n");
  Write(backup, "backup\n");
  fs::create_directories(Work());
  fs::create_symlink(mine, Work() / "level1");
  fs::create_symlink(backup, Work() / "level2");
  fs::create_symlink("/opt/old/share/alkash-street/level3", Work() / "level3");
  fs::create_symlink("/gone/assets/Image", Work() / "Image");
  Write(Work() / ".linked-data", "/opt/older/share/alkash-street\n/opt/old/share/alkash-street\n");

  const auto [code, err] = Run({}, "run");
  EXPECT_EQ(code, 0) << err;
  EXPECT_EQ(err, "alkash-street: kept your own Image level1 level2 in " + Work().string() +
                     " (the shipped ones are in " + Data().string() + ")\n");
  EXPECT_EQ(fs::read_symlink(Work() / "level1"), mine);
  EXPECT_EQ(fs::read_symlink(Work() / "level2"), backup);
  EXPECT_EQ(fs::read_symlink(Work() / "Image"), "/gone/assets/Image");
  EXPECT_EQ(fs::read_symlink(Work() / "level3"), Data() / "level3");
  EXPECT_EQ(fs::read_symlink(Work() / "level4"), Data() / "level4");
  EXPECT_EQ(
      Read(Work() / ".linked-data"),
      "/opt/older/share/alkash-street\n/opt/old/share/alkash-street\n" + Data().string() + "\n");

  // The tree moves: the links to where it was follow it, the player's stay.
  fs::rename(Prefix(), Sandbox() / "elsewhere");
  testsupport::ChildProcess::Options options = Options({}, "moved");
  options.argv[0] = (Sandbox() / "elsewhere/bin/alkash-street").string();
  testsupport::ChildProcess again(options);
  ASSERT_EQ(again.WaitForExit(30s), std::optional<int>(0)) << sandbox_.ReadFile("moved.err");
  const fs::path movedData = Sandbox() / "elsewhere/share/alkash-street";
  EXPECT_EQ(fs::read_symlink(Work() / "level3"), movedData / "level3");
  EXPECT_EQ(fs::read_symlink(Work() / "level4"), movedData / "level4");
  EXPECT_EQ(fs::read_symlink(Work() / "level1"), mine);
}

// One game at a time in a folder: a second launch says so in one line and
// leaves; a level file plays in its own scratch folder all the same; once
// the game has ended the folder is free again.
TEST_F(LauncherFolderTest, OneGameAtATimeInAFolder) {
  const std::string started = sandbox_.File("started"), release = sandbox_.File("release");
  testsupport::ChildProcess first(
      Options({}, "first", {{"GAME_STARTED", started}, {"GAME_RELEASE", release}}));
  ASSERT_TRUE(testsupport::WaitUntil([&] { return fs::exists(started); }, 30s))
      << sandbox_.ReadFile("first.err");
  const std::string listing = Listing(Work());

  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{}, {"--reset-progress"}, {"showreel"}}) {
    const auto [code, err] = Run(args, "second");
    EXPECT_EQ(code, 1) << err;
    EXPECT_EQ(err, "alkash-street: the game or its showreel is already running in " +
                       Work().string() + ": one at a time there\n");
  }
  EXPECT_EQ(Listing(Work()), listing) << "a refused launch changed the folder";
  const auto [levelCode, levelErr] = Run({"--level", "2"}, "level");
  EXPECT_EQ(levelCode, 0) << levelErr;
  EXPECT_EQ(levelErr, "");

  Write(release, "");
  EXPECT_EQ(first.WaitForExit(30s), std::optional<int>(0)) << sandbox_.ReadFile("first.err");
  const auto [code, err] = Run({}, "third");
  EXPECT_EQ(code, 0) << err;
  EXPECT_EQ(err, "");
}

// Launches at the same moment into a fresh folder: each plays or says the
// folder is taken, none trips over another's links, the folder ends up
// whole, and nothing is ever written into the shipped data.
TEST_F(LauncherFolderTest, LaunchesAtOnceNeverBreakTheFolderOrTheData) {
  const std::string data = Listing(Data());
  for (int round = 0; round < 8; ++round) {
    fs::remove_all(Sandbox() / "xdg");
    std::vector<std::unique_ptr<testsupport::ChildProcess>> launches;
    for (int i = 0; i < 4; ++i)
      launches.push_back(
          std::make_unique<testsupport::ChildProcess>(Options({}, "race" + std::to_string(i))));
    for (int i = 0; i < 4; ++i) {
      const std::optional<int> code = launches[i]->WaitForExit(30s);
      const std::string err = sandbox_.ReadFile("race" + std::to_string(i) + ".err");
      if (code == 0) {
        EXPECT_EQ(err, "") << "round " << round;
      } else {
        EXPECT_EQ(code, std::optional<int>(1)) << "round " << round << ": " << err;
        EXPECT_TRUE(Contains(err, "is already running in")) << "round " << round << ": " << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
      }
    }
    EXPECT_EQ(Listing(Data()), data) << "round " << round << ": the shipped data changed";
    for (const std::string entry : {"Image", "level1", "level4"})
      EXPECT_EQ(fs::read_symlink(Work() / entry), Data() / entry) << "round " << round;
    EXPECT_EQ(Read(Work() / "Save"), "1\r\n");
  }
}

// What the launcher cannot do in the player's folder it says in one line of
// its own, and it never prepares the shipped data folder as a player's.
TEST_F(LauncherFolderTest, AFolderItCannotPrepareGetsOneLine) {
  // The folder is not the launcher's to write: run as another user when the
  // tests run as root, for whom no folder is read-only.
  fs::create_directories(Work());
  fs::create_symlink(Data() / "level1", Work() / "level1");
  Write(Work() / "Save", "2\r\n");
  const bool root = ::geteuid() == 0;
  if (!root) fs::permissions(Work(), fs::perms::owner_read | fs::perms::owner_exec);
  testsupport::ChildProcess::Options options = Options({}, "readonly");
  if (root)
    options.argv.insert(options.argv.begin(),
                        {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
  testsupport::ChildProcess readOnly(options);
  EXPECT_EQ(readOnly.WaitForExit(30s), std::optional<int>(1));
  EXPECT_EQ(sandbox_.ReadFile("readonly.err"),
            "alkash-street: cannot link the shipped Image into " + Work().string() + ": " +
                Work().string() + " is not writable\n");
  fs::permissions(Work(), fs::perms::owner_all);

  // The data folder itself as the player's folder.
  const auto [code, err] = Run({}, "data", {{"XDG_DATA_HOME", Prefix().string() + "/share"}});
  EXPECT_EQ(code, 1);
  EXPECT_EQ(err, "alkash-street: " + Data().string() +
                     " is the game's own data folder: it cannot be the working folder\n");
}

// The level checker, through the launcher: installed beside the programs,
// checking files named relative to where the user is, against the installed
// data, with the checker's own exit status.
TEST_F(ProductTest, LauncherRunsTheLevelChecker) {
  EXPECT_TRUE(fs::exists(fs::path(Tree().Programs()) / "check-level"));
  TempDir here;
  Write(fs::path(here.Path()) / "mine", "<ASFALT>\nType= \"8\"\n</ASFALT>\n<TREE></TREE>\n");
  Write(fs::path(here.Path()) / "broken", "<ASFALT>\nType= \"9\"\n</ASFALT>\n");
  Write(fs::path(here.Path()) / "empty", "");
  ASSERT_EQ(::mkfifo((fs::path(here.Path()) / "pipe").c_str(), 0600), 0);
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string part;
  } cases[] = {
      {{"mine"}, 0, "mine:4:2: warning: unknown kind 'TREE'"},
      {{"--strict", "mine"}, 1, "mine: 0 errors, 1 warning"},
      {{"broken"},
       2,
       "broken:2:1: error: ASFALT of Type 9 has no picture: Could not open file: "
       "Image\\asflt9.bmp"},
      {{"--help"}, 0, "usage: check-level"},
      {{"--strict", "empty"},
       1,
       "empty:1:1: warning: the level has no objects: the game shows an empty street"},
      {{"pipe", "mine"},
       2,
       "pipe: error: not a regular file (a named pipe): a level is read from a file"},
  };
  for (const Case& c : cases) {
    // sh -c COMMAND FOLDER LAUNCHER ARGS...: run where the files are.
    // A checker that waits on the pipe is stopped, and fails the case.
    std::string command =
        "cd \"$0\" && HOME=\"$0\" XDG_DATA_HOME= exec timeout 60 \"$1\" check-level";
    for (size_t i = 0; i < c.args.size(); ++i) command += " \"${" + std::to_string(i + 2) + "}\"";
    std::vector<std::string> argv{"sh", "-c", command + " 2>&1", here.Path(), Tree().Launcher()};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const CommandResult result = RunCommand(argv);
    EXPECT_EQ(result.exitCode, c.exitCode) << c.args.back() << "\n" << result.output;
    EXPECT_TRUE(Contains(result.output, c.part)) << c.part << " not in:\n" << result.output;
  }
  EXPECT_FALSE(fs::exists(fs::path(here.Path()) / ".local"))
      << "checking prepared a working folder";
}

// `cmake --install` makes a tree with the launcher in bin; what only the
// Debian package holds stays out.
TEST_F(ProductTest, TreeHasTheLauncherInBinAndNothingOfThePackage) {
  const fs::path prefix = Tree().Prefix();
  EXPECT_TRUE(fs::is_regular_file(prefix / "bin/alkash-street"));
  EXPECT_FALSE(fs::exists(prefix / "games"));
  EXPECT_FALSE(fs::exists(prefix / "share/lintian"));
}

// An installed tree moved as a whole runs from where it is now: its
// launcher finds its programs, and the checker it runs reads its data.
TEST_F(ProductTest, AMovedTreeRunsFromWhereItIs) {
  TempDir elsewhere;
  const fs::path moved = fs::path(elsewhere.Path()) / "moved";
  fs::copy(Tree().Prefix(), moved, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  // Only the moved tree lacks this picture.
  fs::remove(moved / "share/alkash-street/Image/asflt8.bmp");
  Write(fs::path(elsewhere.Path()) / "mine", "<ASFALT>\nType= \"8\"\n</ASFALT>\n");
  const CommandResult check =
      RunWithErrors({"env", "HOME=" + elsewhere.Path(), (moved / "bin/alkash-street").string(),
                     "check-level", elsewhere.File("mine")});
  EXPECT_EQ(check.exitCode, 2) << check.output;
  EXPECT_TRUE(Contains(check.output, "ASFALT of Type 8 has no picture")) << check.output;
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
      return (static_cast<unsigned char>(png[at]) << 24) |
             (static_cast<unsigned char>(png[at + 1]) << 16) |
             (static_cast<unsigned char>(png[at + 2]) << 8) |
             static_cast<unsigned char>(png[at + 3]);
    };
    EXPECT_EQ(be32(16), size) << icon;  // IHDR width
    EXPECT_EQ(be32(20), size) << icon;  // and height
  }
}

INSTANTIATE_TEST_SUITE_P(
    Entries, DesktopEntryTest,
    testing::Values(DesktopCase{"alkash-street.desktop", "alkash-street", "alkash-street"},
                    DesktopCase{"alkash-street-showreel.desktop", "alkash-street showreel",
                                "alkash-street-showreel"}),
    [](const testing::TestParamInfo<DesktopCase>& info) {
      return info.param.icon == "alkash-street" ? "Game" : "Showreel";
    });

TEST_F(ProductTest, MetainfoValidatesAndNamesTheGameAndItsVersion) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(Share() / "metainfo"))
    files.push_back(entry.path());
  ASSERT_EQ(files.size(), 1u);
  const CommandResult validation =
      RunWithErrors({"appstreamcli", "validate", "--pedantic", "--no-net", files[0].string()});
  EXPECT_EQ(validation.exitCode, 0) << validation.output;
  EXPECT_TRUE(Contains(validation.output, "Validation was successful.")) << validation.output;
  EXPECT_FALSE(Contains(validation.output, "pedantic") || Contains(validation.output, "info"))
      << validation.output;

  const std::string metainfo = Read(files[0]);
  EXPECT_TRUE(
      Contains(metainfo, "<launchable type=\"desktop-id\">alkash-street.desktop</launchable>"));
  EXPECT_TRUE(fs::exists(Share() / "applications/alkash-street.desktop"));
  EXPECT_TRUE(Contains(metainfo, "<binary>alkash-street</binary>"));
  EXPECT_TRUE(Contains(metainfo, "<release version=\"" PRODUCT_VERSION "\"")) << metainfo;
}

TEST_F(ProductTest, ManPageRendersWithoutWarningsAndTellsHowToStartOver) {
  // Compressed, as Debian wants man pages; man reads it so anywhere.
  const fs::path page = Share() / "man/man6/alkash-street.6.gz";
  ASSERT_TRUE(fs::exists(page));
  // Only the warnings reach the output; the page itself goes to /dev/null.
  const CommandResult warnings =
      RunCommand({"sh", "-c", "LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l \"$0\" 2>&1 >/dev/null",
                  page.string()});
  EXPECT_EQ(warnings.exitCode, 0);
  EXPECT_EQ(warnings.output, "");

  const CommandResult text =
      RunCommand({"sh", "-c", "LC_ALL=C.UTF-8 MANWIDTH=80 man -l \"$0\" | col -b", page.string()});
  EXPECT_TRUE(Contains(text.output, "alkash-street " PRODUCT_VERSION)) << text.output;
  EXPECT_TRUE(Contains(text.output, "--reset-progress")) << text.output;
  EXPECT_TRUE(Contains(text.output, "alkash-street --reset-progress")) << text.output;
  EXPECT_TRUE(Contains(text.output, "XDG_DATA_HOME")) << text.output;
  EXPECT_TRUE(Contains(text.output, "alkash-street [--scale N | --fullscreen] --level FILE|N"))
      << text.output;
  EXPECT_TRUE(Contains(text.output, "--scale N")) << text.output;
  EXPECT_TRUE(Contains(text.output, "ALKASH_STREET_SCALE")) << text.output;
  EXPECT_TRUE(Contains(text.output, "alkash-street check-level")) << text.output;
}

// ---------------------------------------------------------------- package

// The package is signed by whoever builds it (DEB_MAINTAINER); the tests
// name themselves.
const std::string kTestMaintainer =
    "alkash-street package test <package-test@alkash-street.example>";

// Builds the Debian package of the build into `out` with `maintainer`.
CommandResult BuildPackage(const TempDir& out, const std::string& maintainer) {
  return RunWithErrors({CPACK_BIN, "-G", "DEB", "--config",
                        std::string(BUILD_DIR) + "/CPackConfig.cmake", "-B", out.Path(), "-D",
                        "CPACK_PACKAGE_CONTACT=" + maintainer});
}

class DebianPackageTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    out_ = new TempDir;
    build_ = new CommandResult(BuildPackage(*out_, kTestMaintainer));
  }
  static void TearDownTestSuite() {
    delete build_;
    delete out_;
  }
  void SetUp() override {
    ASSERT_EQ(build_->exitCode, 0) << build_->output;
    ASSERT_TRUE(fs::exists(Deb())) << build_->output;
  }
  static std::string Deb() { return out_->File("alkash-street_" PRODUCT_VERSION "_amd64.deb"); }

  static TempDir* out_;
  static CommandResult* build_;
};
TempDir* DebianPackageTest::out_ = nullptr;
CommandResult* DebianPackageTest::build_ = nullptr;

TEST_F(DebianPackageTest, HoldsTheWholeProductAndItsRuntimeDependencies) {
  const std::string deb = Deb();
  const CommandResult contents = RunCommand({"dpkg-deb", "--contents", deb});
  ASSERT_EQ(contents.exitCode, 0);
  for (const std::string path : {
           "./usr/games/alkash-street",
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
           "./usr/share/man/man6/alkash-street.6.gz",
           "./usr/share/doc/alkash-street/copyright",
           "./usr/share/doc/alkash-street/changelog.gz",
           "./usr/share/lintian/overrides/alkash-street",
       }) {
    EXPECT_TRUE(Contains(contents.output, " " + path + "\n") ||
                Contains(contents.output, " " + path + " -> "))
        << path << " not in the package:\n"
        << contents.output;
  }
  // Only the product: no tests, benchmarks or repository files, and the
  // launcher only where Debian's games policy wants it.
  for (const std::string stray : {"_tests", "bench_", ".gitattributes", "./usr/bin/"}) {
    EXPECT_FALSE(Contains(contents.output, stray)) << stray << " in the package";
  }
  // The launcher and the programs can be run by anyone.
  for (const std::string program : {"./usr/games/alkash-street", "./usr/libexec/alkash-street/main",
                                    "./usr/libexec/alkash-street/check-level"}) {
    const size_t at = contents.output.find(" " + program + "\n");
    ASSERT_NE(at, std::string::npos);
    const size_t line = contents.output.rfind('\n', at) + 1;
    EXPECT_EQ(contents.output.substr(line, 10), "-rwxr-xr-x") << program;
  }

  const CommandResult fields = RunCommand(
      {"dpkg-deb", "--field", deb, "Package", "Version", "Section", "Maintainer", "Depends"});
  EXPECT_TRUE(Contains(fields.output, "Package: alkash-street\n")) << fields.output;
  EXPECT_TRUE(Contains(fields.output, "Version: " PRODUCT_VERSION "\n")) << fields.output;
  EXPECT_TRUE(Contains(fields.output, "Section: games\n")) << fields.output;
  EXPECT_TRUE(Contains(fields.output, "Maintainer: " + kTestMaintainer + "\n")) << fields.output;
  // Found in the programs by dpkg-shlibdeps, and those they only open at
  // run time, named by hand.
  for (const std::string dependency :
       {"libsdl2-2.0-0", "libirrlicht1.8", "libespeak-ng1", "libvorbisfile3", "libfreetype6",
        "libfontconfig1", "espeak-ng-data", "fonts-dejavu-extra", "libgl1-mesa-dri"}) {
    EXPECT_TRUE(Contains(fields.output, dependency)) << dependency << " not in:\n" << fields.output;
  }

  // The changelog is a native package's, in Debian's form, its latest entry
  // the package's version, signed by the package's maintainer.
  const CommandResult changelog =
      RunCommand({"sh", "-c",
                  "dpkg-deb --fsys-tarfile \"$0\" | tar -xO "
                  "./usr/share/doc/alkash-street/changelog.gz | gzip -dc",
                  Deb()});
  ASSERT_EQ(changelog.exitCode, 0);
  EXPECT_EQ(changelog.output.rfind("alkash-street (" PRODUCT_VERSION ") ", 0), 0u)
      << changelog.output;
  EXPECT_TRUE(Contains(changelog.output, "\n -- " + kTestMaintainer + "  ")) << changelog.output;
}

// Debian's own checker finds nothing to warn about; what it is told to
// pass over is in the package's override file, each with its reason.
TEST_F(DebianPackageTest, LintianFindsNoErrorAndNoWarning) {
  const CommandResult lintian = RunWithErrors({"lintian", "--fail-on", "error,warning", Deb()});
  EXPECT_EQ(lintian.exitCode, 0) << lintian.output;
  std::istringstream lines(lintian.output);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_FALSE(line.rfind("E: ", 0) == 0 || line.rfind("W: ", 0) == 0) << line;
  }
}

// Unpacked anywhere, the package's launcher in games/ finds the programs
// and the data of its own tree: the checker it runs reads that data.
TEST_F(DebianPackageTest, LauncherInGamesFindsItsTree) {
  TempDir root;
  ASSERT_EQ(RunCommand({"dpkg-deb", "-x", Deb(), root.Path()}).exitCode, 0);
  const std::string launcher = root.File("usr/games/alkash-street");
  EXPECT_EQ(RunCommand({launcher, "--version"}).output, "alkash-street " PRODUCT_VERSION "\n");
  // Without this picture the level cannot be built: only the data of the
  // unpacked tree lacks it.
  fs::remove(root.File("usr/share/alkash-street/Image/asflt8.bmp"));
  Write(root.File("mine"), "<ASFALT>\nType= \"8\"\n</ASFALT>\n");
  const CommandResult check = RunWithErrors({launcher, "check-level", root.File("mine")});
  EXPECT_EQ(check.exitCode, 2) << check.output;
  EXPECT_TRUE(Contains(check.output, "ASFALT of Type 8 has no picture")) << check.output;
}

// Without a maintainer there is no package, and cpack says what to set.
TEST(DebianPackageMaintainerTest, NoPackageWithoutAMaintainer) {
  for (const std::string maintainer : {"", "alkash-street"}) {
    TempDir out;
    const CommandResult build = BuildPackage(out, maintainer);
    EXPECT_NE(build.exitCode, 0) << maintainer << "\n" << build.output;
    EXPECT_TRUE(Contains(build.output, "-DDEB_MAINTAINER=")) << maintainer << "\n" << build.output;
    EXPECT_FALSE(fs::exists(out.File("alkash-street_" PRODUCT_VERSION "_amd64.deb"))) << maintainer;
  }
}

}  // namespace
}  // namespace producttest
