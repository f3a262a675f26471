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

struct CommandLineCase {
  const char* name;
  std::vector<std::string> arguments;
  int status;
  // The start of standard output (empty: none at all), and what standard
  // error says.
  std::string stdoutStart;
  std::vector<std::string> stderrSays;
};

// GoogleTest names the case by its name, not by its bytes.
void PrintTo(const CommandLineCase& c, std::ostream* out) { *out << c.name; }

class LauncherCommandLineTest : public WindowsTest,
                                public testing::WithParamInterface<CommandLineCase> {};

TEST_P(LauncherCommandLineTest, AnswersWithoutTouchingItsFolders) {
  const CommandLineCase& c = GetParam();
  testsupport::TempDir localAppData;
  const auto distBefore = FolderContents(Dist());
  WineRun::Options options;
  options.program = "alkash-street.exe";
  options.arguments = c.arguments;
  options.localAppData = localAppData.Path();
  WineRun run(options);
  const std::optional<int> status = run.WaitForExit(120s);
  ASSERT_TRUE(status.has_value()) << "still running: " << run.Output();
  EXPECT_EQ(*status, c.status) << run.Output();
  const std::string out = Lines(run.Stdout()), err = Lines(run.Stderr());
  if (c.stdoutStart.empty()) {
    EXPECT_EQ(out, "") << "a usage error belongs on standard error";
  } else {
    EXPECT_EQ(out.substr(0, c.stdoutStart.size()), c.stdoutStart) << run.Output();
  }
  for (const std::string& text : c.stderrSays)
    EXPECT_NE(err.find(text), std::string::npos) << text << "\n" << err;
  EXPECT_TRUE(fs::is_empty(localAppData.Path()))
      << "the launcher prepared a game folder for " << c.name;
  EXPECT_EQ(FolderContents(Dist()), distBefore) << "the launcher wrote into its own folder";
}

const char kUsage[] = "Usage: alkash-street";

INSTANTIATE_TEST_SUITE_P(
    Options, LauncherCommandLineTest,
    testing::Values(
        CommandLineCase{"Help", {"--help"}, 0, kUsage, {}},
        CommandLineCase{"Version", {"--version"}, 0, "alkash-street " PRODUCT_VERSION "\n", {}},
        CommandLineCase{"UnknownOption", {"--fast"}, 2, "", {"unknown option '--fast'", kUsage}}),
    [](const testing::TestParamInfo<CommandLineCase>& info) {
      return std::string(info.param.name);
    });

class LauncherGameTest : public WindowsTest {
 protected:
  // The launcher with no options, as a double click starts it, in a working
  // folder that is neither of the two; ended from the menu's exit button.
  void PlayToTheMenuAndLeave() {
    WineRun::Options options;
    options.program = "alkash-street.exe";
    options.localAppData = localAppData_.Path();
    WineRun run(options);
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

}  // namespace
}  // namespace wintest
