// What stands in the progress file's place when it is replaced, on POSIX
// systems: a folder, links that dangle or loop, a pipe, a missing folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/Errors.h"
#include "platform/FileReplace.h"
#include "work_dir.h"

namespace {

using testsupport::EntriesIn;
using testsupport::TempWorkDir;

// ---------------------------------------------------------------- what stands in the file's place

struct RefusedCase {
  const char* name;
  std::function<void(const TempWorkDir&)> prepare;
  const char* file;  // the name written
  int error;
};

class RefusedReplaceTest : public testing::TestWithParam<RefusedCase> {};

// The write fails with the system's code and text, and leaves the folder as
// it was: no temporary file, nothing in place of what stood there.
TEST_P(RefusedReplaceTest, FailsWithTheSystemsErrorAndLeavesNothing) {
  const RefusedCase& c = GetParam();
  TempWorkDir dir;
  c.prepare(dir);
  const std::vector<std::string> before = EntriesIn(dir.Path());
  try {
    platform::ReplaceFileContent(c.file, "5\r\n");
    ADD_FAILURE() << "the write succeeded";
  } catch (const platform::EInOutError& error) {
    EXPECT_EQ(error.ErrorCode, c.error);
    EXPECT_EQ(error.Message(), std::strerror(c.error));
  }
  EXPECT_EQ(EntriesIn(dir.Path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Places, RefusedReplaceTest,
    testing::Values(RefusedCase{"FolderInItsPlace",
                                [](const TempWorkDir& dir) { dir.WriteFile("Save/inside", "1"); },
                                "Save", EISDIR},
                    RefusedCase{"LinksInALoop",
                                [](const TempWorkDir&) {
                                  ASSERT_EQ(::symlink("Other", "Save"), 0);
                                  ASSERT_EQ(::symlink("Save", "Other"), 0);
                                },
                                "Save", ELOOP},
                    RefusedCase{"MissingFolder", [](const TempWorkDir&) {}, "missing/Save",
                                ENOENT}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

// A link whose target does not exist yet: the target is made, in the
// target's folder, and the link stays a link.
TEST(ReplaceFileContentTest, DanglingLinkGetsItsTarget) {
  TempWorkDir dir;
  dir.WriteFile("progress/other", "mine");
  ASSERT_EQ(::symlink("progress/real", "Save"), 0);
  platform::ReplaceFileContent("Save", "5\r\n");
  struct stat st;
  ASSERT_EQ(::lstat("Save", &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(dir.ReadFile("progress/real"), "5\r\n");
  EXPECT_EQ(EntriesIn(dir.Path() + "/progress"), (std::vector<std::string>{"other", "real"}));
}

// What is no plain file (here a pipe) is written as it stands, not
// replaced by a plain file.
TEST(ReplaceFileContentTest, PipeIsWrittenAsItStands) {
  TempWorkDir dir;
  ASSERT_EQ(::mkfifo("Save", 0600), 0);
  // A reader that is already there: the write's open does not wait for one.
  const int reader = ::open("Save", O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  platform::ReplaceFileContent("Save", "5\r\n");
  char buffer[16] = {};
  const ssize_t n = ::read(reader, buffer, sizeof buffer);
  ::close(reader);
  EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0), "5\r\n");
  struct stat st;
  ASSERT_EQ(::lstat("Save", &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(EntriesIn(dir.Path()), std::vector<std::string>{"Save"});
}

}  // namespace
