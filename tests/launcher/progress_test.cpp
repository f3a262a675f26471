// The progress file as the launcher looks at it before the game starts: by
// the game's own reading, and a level file to go with it.
#include "progress.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "case_names.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

// One row: the Save text (or none, for no file at all) and the problem SaveProblem must report,
// none when the game could start.
struct SaveCase {
  const char* what;
  std::optional<std::string> save;  // nothing: no Save at all
  std::optional<std::string> problem;
};

class SaveProblems : public testing::TestWithParam<SaveCase> {};

TEST_P(SaveProblems, AreWhatWouldStopTheGame) {
  const SaveCase& c = GetParam();
  // SaveProblem is given no folder, so the files go into the TempWorkDir: levels 1 to 4, plus
  // LEVEL12 in capitals, which the "12" row finds in another letter case.
  testsupport::TempWorkDir work;
  for (const char* level : {"level1", "level2", "level3", "level4"}) work.WriteFile(level, "");
  work.WriteFile("LEVEL12", "");
  if (c.save) work.WriteFile("Save", *c.save);
  EXPECT_EQ(launcher::SaveProblem(), c.problem);
}

// Save is read like a number. Blanks before it are skipped, words after it are ignored, a plus
// sign and leading zeros are accepted, and an empty file counts as level 0. The number must fit a
// signed 32-bit int: 2147483647 reads but names no file, while one more cannot be read at all.
INSTANTIATE_TEST_SUITE_P(
    Launcher, SaveProblems,
    testing::Values(
        SaveCase{"a shipped level", "1\r\n", std::nullopt},
        SaveCase{"the last one without a line break", "4", std::nullopt},
        SaveCase{"blanks first and words after", "\r\n\t 3 and more\r\n", std::nullopt},
        SaveCase{"a plus sign", "+2", std::nullopt},
        SaveCase{"leading zeros", "0003", std::nullopt},
        SaveCase{"a level file in another letter case", "12", std::nullopt},
        SaveCase{"one past the levels", "5", "it names level 5, which has no level file"},
        SaveCase{"empty reads as level 0", "", "it names level 0, which has no level file"},
        SaveCase{"minus one", "-1", "it names level -1, which has no level file"},
        SaveCase{"the largest number", "2147483647",
                 "it names level 2147483647, which has no level file"},
        SaveCase{"one past it", "2147483648", "it cannot be read (Invalid numeric input)"},
        SaveCase{"a letter in it", "3x", "it cannot be read (Invalid numeric input)"},
        SaveCase{"a sign alone", "-", "it cannot be read (Invalid numeric input)"},
        SaveCase{"no Save", std::nullopt, "it cannot be read (File not found)"}),
    testsupport::NameFromWhat());

TEST(DamagedSave, IsKeptUnderAFreeNameAndTheShippedOneTakesItsPlace) {
  testsupport::TempDir data, work;
  data.WriteFile("Save", "1\r\n");
  work.WriteFile("Save", "garbage");
  work.WriteFile("Save.damaged-20261217-231500", "an older one");
  const std::string told = launcher::ReplaceDamagedSave(
      data.Path(), work.Path(), "20261217-231500", "it cannot be read (Invalid numeric input)");
  EXPECT_EQ(work.ReadFile("Save"), "1\r\n");
  EXPECT_EQ(work.ReadFile("Save.damaged-20261217-231500"), "an older one");
  EXPECT_EQ(work.ReadFile("Save.damaged-20261217-231500-1"), "garbage");
  EXPECT_EQ(told, "your progress file " + work.File("Save") +
                      " was set aside because it cannot be read (Invalid numeric input): the old "
                      "file is kept as " +
                      work.File("Save.damaged-20261217-231500-1") +
                      ", and the game starts from the shipped progress (level 1)");
}

}  // namespace
