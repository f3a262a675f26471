// The progress file's text files beyond what a run of the game meets: the
// integer line for every sign and size, and a name in another letter case.
// What stands in the file's place when it is replaced is in
// text_files_posix_test.cpp and windows/text_files_windows_test.cpp; the
// game's own reading and writing of "Save" in tests/game/failure_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/TextFiles.h"
#include "work_dir.h"

namespace {

using testsupport::EntriesIn;
using testsupport::TempWorkDir;

// ---------------------------------------------------------------- the integer line

struct IntegerCase {
  const char* name;
  int32_t value;
  const char* line;
};

class IntegerLineTest : public testing::TestWithParam<IntegerCase> {};

TEST_P(IntegerLineTest, WrittenInDecimalWithCrLfAndReadBack) {
  const IntegerCase& c = GetParam();
  TempWorkDir dir;
  dir.WriteFile("Save", "old content that is longer than any line\r\n");
  platform::WriteIntegerToTextFile("Save", c.value);
  EXPECT_EQ(dir.ReadFile("Save"), c.line);
  EXPECT_EQ(platform::ReadIntegerFromTextFile("Save"), c.value);
}

INSTANTIATE_TEST_SUITE_P(Values, IntegerLineTest,
                         testing::Values(IntegerCase{"Zero", 0, "0\r\n"},
                                         IntegerCase{"Four", 4, "4\r\n"},
                                         IntegerCase{"MinusSeven", -7, "-7\r\n"},
                                         IntegerCase{"Largest", INT32_MAX, "2147483647\r\n"},
                                         IntegerCase{"Smallest", INT32_MIN, "-2147483648\r\n"}),
                         [](const testing::TestParamInfo<IntegerCase>& info) {
                           return info.param.name;
                         });

// The game names the file "Save"; a file of that name in another letter case
// is the one read and replaced, and no second file appears beside it.
TEST(TextFileNameTest, AnotherLetterCaseNamesTheSameFile) {
  TempWorkDir dir;
  dir.WriteFile("sAVE", "3\r\n");
  EXPECT_EQ(platform::ReadIntegerFromTextFile("Save"), 3);
  platform::WriteIntegerToTextFile("Save", 4);
  EXPECT_EQ(dir.ReadFile("sAVE"), "4\r\n");
  EXPECT_EQ(EntriesIn(dir.Path()), std::vector<std::string>{"sAVE"});
}

}  // namespace
