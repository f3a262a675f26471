// The level checker's Windows build under Wine, on its own and through the
// launcher: the shipped levels are clean, a broken one gives status 2 and
// its mistake as file:line:column, and on its own it finds the data folder
// beside it.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "wine_run.h"

namespace wintest {
namespace {

struct CheckCase {
  const char* name;
  const char* program;
  // "DATA" stands for the zip's data folder.
  std::vector<std::string> arguments;
  int status;
  std::vector<std::string> said;
};

// GoogleTest names the case by its name, not by its bytes.
void PrintTo(const CheckCase& c, std::ostream* out) { *out << c.name; }

class CheckLevelTest : public WindowsTest, public testing::WithParamInterface<CheckCase> {};

TEST_P(CheckLevelTest, ExitStatusAndMessages) {
  const CheckCase& c = GetParam();
  testsupport::TempDir levels;
  levels.LinkEntriesOf((Dist() / "data").string());
  levels.WriteFile("broken", "<GRASS>\nPosX= \"1,5\"\n</GRASS>\n");
  WineRun::Options options;
  options.program = c.program;
  for (const std::string& argument : c.arguments)
    options.arguments.push_back(argument == "DATA" ? WindowsPath(Dist() / "data") : argument);
  options.workingDirectory = levels.Path();
  // The launcher may prepare its folder: one of the test's own.
  testsupport::TempDir localAppData;
  if (std::string(c.program) == "alkash-street.exe") options.localAppData = localAppData.Path();
  WineRun run(options);
  const std::optional<int> status = run.WaitForExit(120s);
  ASSERT_TRUE(status.has_value()) << "still running: " << run.Output();
  EXPECT_EQ(*status, c.status) << run.Output();
  const std::string said = run.Stdout() + run.Stderr();
  for (const std::string& text : c.said)
    EXPECT_NE(said.find(text), std::string::npos) << text << "\n" << run.Output();
}

const char kBrokenMessage[] = "broken:2:7: error: PosX: '1,5' is not a valid floating point value";

INSTANTIATE_TEST_SUITE_P(
    Programs, CheckLevelTest,
    testing::Values(
        CheckCase{"ShippedLevelsAreClean",
                  "check-level.exe",
                  {"--strict", "--data", "DATA", "level1", "level2", "level3", "level4"},
                  0,
                  {"level1: 0 errors, 0 warnings", "level2: 0 errors, 0 warnings",
                   "level3: 0 errors, 0 warnings", "level4: 0 errors, 0 warnings"}},
        CheckCase{
            "BrokenLevel", "check-level.exe", {"--data", "DATA", "broken"}, 2, {kBrokenMessage}},
        // Without --data: the data folder beside the program, as a player
        // who runs it from the unpacked zip has it.
        CheckCase{"DataFolderBesideTheProgramByDefault",
                  "check-level.exe",
                  {"--strict", "level1"},
                  0,
                  {"level1: 0 errors, 0 warnings"}},
        CheckCase{"ShippedLevelThroughTheLauncher",
                  "alkash-street.exe",
                  {"check-level", "level1"},
                  0,
                  {"level1: 0 errors, 0 warnings"}},
        CheckCase{"BrokenLevelThroughTheLauncher",
                  "alkash-street.exe",
                  {"check-level", "broken"},
                  2,
                  {kBrokenMessage}}),
    [](const testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace wintest
