// The launcher alkash-street.exe under Wine: its answers on the command line,
// and the game it starts with a double click (no options), in the folder
// %LOCALAPPDATA%\alkash-street, never in the program's own folder.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "game_layout.h"
#include "launcher_command_lines.h"
#include "wait.h"
#include "wine_run.h"

namespace wintest {
namespace {

namespace fs = std::filesystem;

// Windows' text output ends its lines with CR LF.
std::string Lines(std::string text) {
  std::string out;
  for (char c : text) {
    if (c != '\r') out += c;
  }
  return out;
}

using testsupport::CommandLineCase;

class LauncherCommandLineTest : public WindowsTest,
                                public testing::WithParamInterface<CommandLineCase> {};

// The same table as the installed launcher's on Linux.
TEST_P(LauncherCommandLineTest, AnswersWithoutTouchingItsFolders) {
  const CommandLineCase& c = GetParam();
  testsupport::TempDir localAppData;
  const auto distBefore = FolderContents(Dist());
  WineRun::Options options;
  options.program = "alkash-street.exe";
  options.arguments = c.args;
  options.localAppData = localAppData.Path();
  WineRun run(options);
  const std::optional<int> status = run.WaitForExit(120s);
  ASSERT_TRUE(status.has_value()) << "still running: " << run.Output();
  EXPECT_EQ(*status, c.exitCode) << run.Output();
  const std::string out = Lines(run.Stdout()), err = Lines(run.Stderr());
  for (const std::string& part : c.inStdout)
    EXPECT_NE(out.find(part), std::string::npos) << part << " not in:\n" << out;
  for (const std::string& part : c.inStderr)
    EXPECT_NE(err.find(part), std::string::npos) << part << " not in:\n" << err;
  if (c.exitCode == 0) {
    EXPECT_EQ(err, "");
  } else {
    EXPECT_EQ(out, "") << "a usage error belongs on standard error";
  }
  EXPECT_TRUE(fs::is_empty(localAppData.Path()))
      << "the launcher prepared a game folder for " << c.name;
  EXPECT_EQ(FolderContents(Dist()), distBefore) << "the launcher wrote into its own folder";
}

INSTANTIATE_TEST_SUITE_P(Options, LauncherCommandLineTest,
                         testing::ValuesIn(testsupport::LauncherCommandLines()),
                         [](const testing::TestParamInfo<CommandLineCase>& info) {
                           return info.param.name;
                         });

class LauncherGameTest : public WindowsTest {
 protected:
  // The launcher with no options, as a double click starts it, in a working
  // folder that is neither of the two; ended from the menu's exit button.
  // What it said on standard error.
  std::string PlayToTheMenuAndLeave() {
    WineRun::Options options;
    options.program = "alkash-street.exe";
    options.localAppData = localAppData_.Path();
    WineRun run(options);
    PlayToTheMenuAndLeave(run);
    return Lines(run.Stderr()) + (HasFatalFailure() ? run.Output() : "");
  }
  void PlayToTheMenuAndLeave(WineRun& run) {
    ASSERT_TRUE(run.WaitForGameWindow()) << run.Output();
    ASSERT_TRUE(run.WaitForPicture("the menu", MenuShown, 90s)) << run.Output();
    run.ClickAt(testsupport::kMenuButtonX, testsupport::kExitButtonY);
    const std::optional<int> status = run.WaitForExit(60s);
    ASSERT_TRUE(status.has_value()) << "the exit button did not end the game: " << run.Output();
    EXPECT_EQ(*status, 0) << run.Output();
    EXPECT_FALSE(run.Dir().Exists("Save")) << "the game wrote into the folder it was started from";
  }
  fs::path GameFolder() const { return fs::path(localAppData_.Path()) / "alkash-street"; }

  testsupport::TempDir localAppData_;
};

TEST_F(LauncherGameTest, DoubleClickPlaysInLocalAppDataWithTheShippedProgress) {
  const auto distBefore = FolderContents(Dist());
  PlayToTheMenuAndLeave();
  EXPECT_EQ(testsupport::ReadWhole(GameFolder() / "Save"),
            testsupport::ReadWhole(Dist() / "data" / "Save"));
  EXPECT_EQ(testsupport::ReadWhole(GameFolder() / "level1"),
            testsupport::ReadWhole(Dist() / "data" / "level1"));
  EXPECT_EQ(FolderContents(Dist()), distBefore)
      << "the game or the launcher wrote into the program's folder";
}

// The player's progress stays, and the game writes it back at its end.
TEST_F(LauncherGameTest, ProgressInLocalAppDataIsKeptAndWrittenByTheGame) {
  const fs::path save = GameFolder() / "Save";
  testsupport::WriteWhole(save, "2\r\n");
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24);
  fs::last_write_time(save, old);
  PlayToTheMenuAndLeave();
  EXPECT_EQ(testsupport::ReadWhole(save), "2\r\n");
  EXPECT_GT(fs::last_write_time(save), old) << "the game did not write its progress file there";
}

// A progress file the game could not play from is kept aside, under a name
// the player is told, and the game starts from the shipped one: its menu
// comes, and its end writes the level it reached. The player's other files
// stay as they were.
TEST_F(LauncherGameTest, ADamagedSaveIsKeptAsideAndTheGameStarts) {
  const struct {
    const char* what;
    std::string save;
    std::string problem;
  } cases[] = {
      {"two hundred bytes of noise", "x\x01\xff" + std::string(197, '\x9c'),
       "it cannot be read (Invalid numeric input)"},
      {"a level with no file", "7\r\n", "it names level 7, which has no level file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(GameFolder());
    testsupport::WriteWhole(GameFolder() / "Save", c.save);
    testsupport::WriteWhole(GameFolder() / "mylevel", "<GRASS>\r\n</GRASS>\r\n");
    const std::string err = PlayToTheMenuAndLeave();
    if (HasFatalFailure()) return;
    EXPECT_EQ(testsupport::ReadWhole(GameFolder() / "Save"), "1\r\n") << err;
    std::vector<fs::path> kept;
    for (const auto& entry : fs::directory_iterator(GameFolder())) {
      if (entry.path().filename().string().rfind("Save.damaged-", 0) == 0)
        kept.push_back(entry.path());
    }
    ASSERT_EQ(kept.size(), 1u) << err;
    EXPECT_EQ(testsupport::ReadWhole(kept[0]), c.save) << "the old Save was not kept whole";
    EXPECT_EQ(testsupport::ReadWhole(GameFolder() / "mylevel"), "<GRASS>\r\n</GRASS>\r\n");
    EXPECT_NE(err.find("was set aside because " + c.problem + ": the old file is kept as "),
              std::string::npos)
        << err;
    EXPECT_NE(err.find(kept[0].filename().string() +
                       ", and the game starts from the shipped progress (level 1)"),
              std::string::npos)
        << err;
  }
}

// A level file with errors is not played: the checker's report names its
// line and column, no game starts, and no folder is prepared.
TEST_F(LauncherGameTest, ALevelWithErrorsIsNotPlayed) {
  testsupport::TempDir here;
  here.WriteFile("broken", "<GRASS>\nPosX= \"0.5\"\n</GRASS>\n<GRASS>\nPosX= \"-3PosX= \"\n");
  WineRun::Options options;
  options.program = "alkash-street.exe";
  options.arguments = {"--level", "broken"};
  options.workingDirectory = here.Path();
  options.localAppData = localAppData_.Path();
  WineRun run(options);
  EXPECT_EQ(run.WaitForExit(120s), std::optional<int>(1)) << run.Output();
  const std::string err = Lines(run.Stderr());
  EXPECT_NE(err.find("broken:5:7: error: PosX: '-3PosX= ' is not a valid floating point value"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("alkash-street: the game was not started: the level file broken has errors"),
            std::string::npos)
      << err;
  EXPECT_TRUE(fs::is_empty(localAppData_.Path()));
}

// The demo's own reason for ending (a damaged model of the player's, which
// the launcher keeps) is all that is said.
TEST_F(LauncherGameTest, TheDemosOwnReasonStandsAlone) {
  testsupport::WriteWhole(GameFolder() / "ninja.b3d", "BB3D damaged");
  WineRun::Options options;
  options.program = "alkash-street.exe";
  options.arguments = {"showreel"};
  options.localAppData = localAppData_.Path();
  WineRun run(options);
  EXPECT_EQ(run.WaitForExit(120s), std::optional<int>(1)) << run.Output();
  const std::string err = Lines(run.Stderr());
  EXPECT_NE(err.find("showreel: cannot load the model \"ninja.b3d\""), std::string::npos) << err;
  EXPECT_EQ(err.find("display"), std::string::npos) << err;
  EXPECT_EQ(testsupport::ReadWhole(GameFolder() / "ninja.b3d"), "BB3D damaged");
}

}  // namespace
}  // namespace wintest
