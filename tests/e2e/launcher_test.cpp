// The installed launcher under X, started from a folder of no importance
// with a home of the test's own: it prepares the player's working folder,
// the game shows its menu there, and the exit button writes the progress
// file there; the repository stays as it was. Then the player's own files,
// which the launcher must leave alone, and a fresh start over.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "installed_tree.h"
#include "main_run.h"
#include "temp_dir.h"

namespace maintest {
namespace {

namespace fs = std::filesystem;
using Environment = std::map<std::string, std::optional<std::string>>;

constexpr auto Read = testsupport::ReadWhole;
constexpr auto Write = testsupport::WriteWhole;

// Every file under `folder` with its size and modification time: enough to
// see that nothing was written there.
std::string Snapshot(const fs::path& folder) {
  std::ostringstream out;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    struct stat info {};
    if (::lstat(entry.path().c_str(), &info) != 0) continue;
    out << entry.path().string() << ' ' << info.st_size << ' ' << info.st_mtim.tv_sec << '.'
        << info.st_mtim.tv_nsec << '\n';
  }
  return out.str();
}

class LauncherTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tree.Ok()) << tree.Log();
    fs::create_directories(home());
    fs::create_directories(elsewhere());
  }

  fs::path home() const { return fs::path(sandbox.Path()) / "home"; }
  fs::path elsewhere() const { return fs::path(sandbox.Path()) / "elsewhere"; }
  fs::path xdg() const { return fs::path(sandbox.Path()) / "xdg"; }

  // The launcher with HOME in the sandbox and XDG_DATA_HOME there too, or
  // unset (then the working folder is under HOME).
  std::unique_ptr<MainRun> Launch(std::vector<std::string> options, bool withXdg) {
    std::vector<std::string> argv{tree.Launcher()};
    argv.insert(argv.end(), options.begin(), options.end());
    Environment environment{{"HOME", home().string()}, {"XDG_DATA_HOME", std::nullopt}};
    if (withXdg) environment["XDG_DATA_HOME"] = xdg().string();
    return std::make_unique<MainRun>(argv, elsewhere().string(), environment);
  }

  // Where the launcher makes a level's scratch folder (its TMPDIR).
  fs::path scratchRoot() const { return fs::path(sandbox.Path()) / "tmp"; }
  // The launcher playing `level` (a file or a level number) from elsewhere().
  std::unique_ptr<MainRun> LaunchLevel(const std::string& level) {
    fs::create_directories(scratchRoot());
    return std::make_unique<MainRun>(std::vector<std::string>{tree.Launcher(), "--level", level},
                                     elsewhere().string(),
                                     Environment{{"HOME", home().string()},
                                                 {"XDG_DATA_HOME", xdg().string()},
                                                 {"TMPDIR", scratchRoot().string()}});
  }

  // Waits for the menu, clicks its exit button and waits for the game's end.
  void MenuThenExit(MainRun& run) {
    ASSERT_TRUE(run.WaitForWindow()) << run.Stderr();
    ASSERT_TRUE(run.WaitForPicture("the menu", MenuShown, 30s)) << run.Stderr();
    Exit(run);
  }

  void Exit(MainRun& run) {
    run.ClickAt(kExitX, kExitY);
    EXPECT_EQ(run.Process().WaitForExit(20s), std::optional<int>(0)) << run.Stderr();
  }

  // Where each shipped entry of `work` points (empty when not a link).
  std::map<std::string, std::string> Links(const fs::path& work) const {
    std::map<std::string, std::string> links;
    for (const auto& entry : fs::directory_iterator(tree.Data())) {
      const fs::path name = entry.path().filename();
      const fs::path here = work / name;
      links[name.string()] = fs::is_symlink(here) ? fs::read_symlink(here).string() : "";
    }
    return links;
  }

  testsupport::InstalledTree tree{CMAKE_BIN, BUILD_DIR};
  testsupport::TempDir sandbox;
};

TEST_F(LauncherTest, PreparesTheXdgFolderAndTheGameSavesThere) {
  const std::string repositoryBefore = Snapshot(fs::path(SOURCE_DIR) / "assets");
  const fs::path work = xdg() / "alkash-street";

  auto run = Launch({}, true);
  ASSERT_TRUE(run->WaitForWindow()) << run->Stderr();
  ASSERT_TRUE(run->WaitForPicture("the menu", MenuShown, 30s)) << run->Stderr();

  // Every shipped entry but the progress file is a link into the installed
  // data; the progress file is the player's own copy.
  for (const auto& [name, target] : Links(work)) {
    if (name == "Save") continue;
    EXPECT_EQ(target, tree.Data() + "/" + name) << name;
  }
  ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(work / "Save")));
  EXPECT_EQ(Read(work / "Save"), Read(fs::path(tree.Data()) / "Save"));
  const auto seeded = fs::last_write_time(work / "Save");

  Exit(*run);
  EXPECT_GT(fs::last_write_time(work / "Save"), seeded) << "the game did not write Save at its end";
  EXPECT_EQ(Read(work / "Save"), "1\r\n");
  EXPECT_TRUE(fs::is_empty(elsewhere())) << "files written where the launcher was started";
  EXPECT_FALSE(fs::exists(home() / ".local")) << "XDG_DATA_HOME was not used";
  EXPECT_EQ(Snapshot(fs::path(SOURCE_DIR) / "assets"), repositoryBefore)
      << "the repository changed";
  EXPECT_EQ(run->Stderr().find("alkash-street:"), std::string::npos)
      << "the launcher complained: " << run->Stderr();
}

// Without XDG_DATA_HOME the folder is under ~/.local/share. What the player
// put there stays: a file and links of their own, even into folders named
// like the game's; a link of ours to another copy of the data it linked
// before (an older install) follows this one.
TEST_F(LauncherTest, PlayersOwnFilesSurviveAndOldLinksOfOursFollow) {
  const fs::path work = home() / ".local/share/alkash-street";
  const std::string ownLevel = "<GRASS>\r\nPosX= \"0.50\"\r\n</GRASS>\r\n";
  Write(work / "level1", ownLevel);
  Write(fs::path(sandbox.Path()) / "mine/level2", ownLevel);
  fs::create_symlink(fs::path(sandbox.Path()) / "mine/level2", work / "level2");
  fs::create_symlink("/opt/old/share/alkash-street/level3", work / "level3");
  Write(work / ".linked-data", "/opt/old/share/alkash-street\n");
  Write(fs::path(sandbox.Path()) / "checkout/assets/level4", ownLevel);
  fs::create_symlink(fs::path(sandbox.Path()) / "checkout/assets/level4", work / "level4");
  Write(work / "Save", "3");

  auto run = Launch({}, false);
  ASSERT_NO_FATAL_FAILURE(MenuThenExit(*run));

  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(work / "level1")));
  EXPECT_TRUE(Read(work / "level1") == ownLevel) << "the player's level1 was replaced";
  EXPECT_EQ(fs::read_symlink(work / "level2"), fs::path(sandbox.Path()) / "mine/level2");
  EXPECT_EQ(fs::read_symlink(work / "level3"), fs::path(tree.Data()) / "level3");
  EXPECT_EQ(fs::read_symlink(work / "level4"), fs::path(sandbox.Path()) / "checkout/assets/level4");
  EXPECT_EQ(Read(work / "Save"), "3\r\n") << "the player's own Save was replaced, or not written";
  EXPECT_NE(run->Stderr().find("kept your own level1 level2 level4 in " + work.string()),
            std::string::npos)
      << run->Stderr();
}

// While the game runs in the folder, a second launch there says so in one
// line and leaves; the game plays on and writes its progress as ever.
TEST_F(LauncherTest, SecondLaunchWhileTheGamePlaysSaysSo) {
  const fs::path work = xdg() / "alkash-street";
  auto run = Launch({}, true);
  ASSERT_TRUE(run->WaitForWindow()) << run->Stderr();
  ASSERT_TRUE(run->WaitForPicture("the menu", MenuShown, 30s)) << run->Stderr();

  auto second = Launch({}, true);
  EXPECT_EQ(second->Process().WaitForExit(20s), std::optional<int>(1)) << second->Stderr();
  EXPECT_EQ(second->Stderr(), "alkash-street: the game or its showreel is already running in " +
                                  work.string() + ": one at a time there\n");

  Exit(*run);
  EXPECT_EQ(Read(work / "Save"), "1\r\n");
}

TEST_F(LauncherTest, ResetProgressStartsOverAndKeepsTheOldSave) {
  const fs::path work = xdg() / "alkash-street";
  Write(work / "Save", "4\r\n");

  auto run = Launch({"--reset-progress"}, true);
  ASSERT_TRUE(run->WaitForWindow()) << run->Stderr();
  ASSERT_TRUE(run->WaitForPicture("the menu", MenuShown, 30s)) << run->Stderr();
  EXPECT_EQ(Read(work / "Save"), Read(fs::path(tree.Data()) / "Save"));
  std::vector<fs::path> kept;
  for (const auto& entry : fs::directory_iterator(work)) {
    if (entry.path().filename().string().rfind("Save.", 0) == 0) kept.push_back(entry.path());
  }
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(Read(kept[0]), "4\r\n");
  EXPECT_NE(run->Stderr().find(kept[0].string()), std::string::npos) << run->Stderr();

  Exit(*run);
  EXPECT_EQ(Read(work / "Save"), "1\r\n");
}

// --level plays a file as level 1 in a scratch folder of its own: the street
// is the file's (all grass, where the shipped level 1 has asphalt), and the
// player's folder, progress file included, is left exactly as it was; the
// scratch folder goes with the game.
TEST_F(LauncherTest, LevelPlaysTheFileAndLeavesThePlayersFolderAlone) {
  const fs::path work = xdg() / "alkash-street";
  Write(work / "Save", "3\r\n");
  Write(work / "level1", "<ASFALT>\r\nPosX= \"0.50\"\r\nPosY= \"-10.00\"\r\n</ASFALT>\r\n");
  const std::string workBefore = Snapshot(work);
  std::string field;
  for (int row = -14; row <= -3; ++row) {
    for (int column = -6; column <= 6; ++column) {
      field += "<GRASS>\nPosX= \"" + std::to_string(column) + ".5\"\nPosY= \"" +
               std::to_string(row) + ".5\"\n</GRASS>\n";
    }
  }
  Write(elsewhere() / "field", field);
  const fs::path scratchRoot = this->scratchRoot();
  const std::unique_ptr<MainRun> launched = LaunchLevel("field");
  MainRun& run = *launched;
  ASSERT_TRUE(run.WaitForWindow()) << run.Stderr();
  ASSERT_TRUE(run.WaitForPicture("the menu", MenuShown, 30s)) << run.Stderr();
  // The scratch folder: the file as level1, progress at level 1, the rest
  // linked to the data.
  std::vector<fs::path> scratch(fs::directory_iterator(scratchRoot), fs::directory_iterator{});
  ASSERT_EQ(scratch.size(), 1u);
  EXPECT_EQ(Read(scratch[0] / "level1"), field);
  EXPECT_EQ(Read(scratch[0] / "Save"), "1\r\n");
  EXPECT_EQ(fs::read_symlink(scratch[0] / "level2"), fs::path(tree.Data()) / "level2");

  run.ClickAt(kStartX, kStartY);
  const auto green = [](Pixel p) { return p.g > p.r + 12 && p.g > p.b + 12; };
  const auto fieldShown = [&](const Screenshot& s) {
    return s.Count({0, 0, kWidth, kHeight}, green) > kWidth * kHeight * 4 / 5;
  };
  EXPECT_TRUE(run.WaitForPicture("the field of grass", fieldShown, 30s)) << run.Stderr();

  run.KeyDown("Escape");
  const bool menu = run.WaitForPicture("the menu again", MenuShown, 20s);
  run.KeyUp("Escape");
  ASSERT_TRUE(menu) << run.Stderr();
  Exit(run);

  EXPECT_EQ(Snapshot(work), workBefore) << "the player's folder changed";
  EXPECT_TRUE(fs::is_empty(scratchRoot)) << "the scratch folder stayed";
  EXPECT_EQ(run.Stderr().find("alkash-street:"), std::string::npos)
      << "the launcher complained: " << run.Stderr();
}

// Processes but `except` whose working folder lies in `root` (or lay there
// and is gone).
std::vector<std::string> ProcessesWorkingIn(const fs::path& root, pid_t except) {
  std::vector<std::string> found;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    const std::string pid = entry.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos || pid == std::to_string(except))
      continue;
    std::error_code unreadable;
    const std::string cwd = fs::read_symlink(entry.path() / "cwd", unreadable).string();
    if (!unreadable && cwd.rfind(root.string() + "/", 0) == 0) found.push_back(pid + " in " + cwd);
  }
  return found;
}

// Ended from outside while a level file is played, the launcher ends the
// game first: its scratch folder does not go from under a running game.
TEST_F(LauncherTest, EndingTheLauncherEndsTheGameBeforeItsScratchFolderGoes) {
  const fs::path scratchRoot = this->scratchRoot();
  const std::unique_ptr<MainRun> launched = LaunchLevel("2");
  MainRun& run = *launched;
  ASSERT_TRUE(run.WaitForWindow()) << run.Stderr();
  ASSERT_TRUE(run.WaitForPicture("the menu", MenuShown, 30s)) << run.Stderr();
  const pid_t launcher = run.Process().Pid();
  ASSERT_EQ(ProcessesWorkingIn(scratchRoot, launcher).size(), 1u)
      << "the game runs in its scratch folder";

  ASSERT_EQ(kill(launcher, SIGTERM), 0);
  EXPECT_EQ(run.Process().WaitForExit(20s), std::optional<int>(0)) << run.Stderr();
  EXPECT_EQ(ProcessesWorkingIn(scratchRoot, launcher), std::vector<std::string>{})
      << "a game was left running";
  EXPECT_TRUE(fs::is_empty(scratchRoot)) << "the scratch folder stayed";
}

// A progress file the game could not play from (here: it names a level
// that has no file, which would stop the game at every start) is kept
// aside; the game starts from the shipped progress, shows its menu and
// writes the level reached at its end.
TEST_F(LauncherTest, ADamagedSaveIsKeptAsideAndTheGameShowsItsMenu) {
  const fs::path work = xdg() / "alkash-street";
  Write(work / "Save", "7\r\n");
  auto run = Launch({}, true);
  ASSERT_NO_FATAL_FAILURE(MenuThenExit(*run));
  EXPECT_EQ(Read(work / "Save"), "1\r\n");
  std::vector<fs::path> kept;
  for (const auto& entry : fs::directory_iterator(work)) {
    if (entry.path().filename().string().rfind("Save.damaged-", 0) == 0)
      kept.push_back(entry.path());
  }
  ASSERT_EQ(kept.size(), 1u) << run->Stderr();
  EXPECT_EQ(Read(kept[0]), "7\r\n");
  EXPECT_EQ(run->Stderr(), "alkash-street: your progress file " + (work / "Save").string() +
                               " was set aside because it names level 7, which has no level "
                               "file: the old file is kept as " +
                               kept[0].string() +
                               ", and the game starts from the shipped progress (level 1)\n");
}

// The real demo, given a damaged model of the player's (kept by the
// launcher as the player's own), ends with its own reason, and the launcher
// adds none of its guesses.
TEST_F(LauncherTest, TheDemosOwnReasonStandsAlone) {
  const fs::path work = xdg() / "alkash-street";
  Write(work / "ninja.b3d", "BB3D damaged");
  std::vector<std::string> argv{tree.Launcher(), "showreel"};
  MainRun run(argv, elsewhere().string(),
              Environment{{"HOME", home().string()},
                          {"XDG_DATA_HOME", xdg().string()},
                          {"SDL_AUDIODRIVER", "dummy"}});
  EXPECT_EQ(run.Process().WaitForExit(60s), std::optional<int>(1)) << run.Stderr();
  EXPECT_NE(run.Stderr().find("showreel: cannot load the model \"ninja.b3d\""), std::string::npos)
      << run.Stderr();
  EXPECT_EQ(run.Stderr().find("display"), std::string::npos) << run.Stderr();
  EXPECT_EQ(Read(work / "ninja.b3d"), "BB3D damaged");
}

}  // namespace
}  // namespace maintest
