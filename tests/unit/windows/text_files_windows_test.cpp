// What stands in the progress file's place when it is replaced, on
// Windows: a folder, a read-only file, a missing folder, the temporary files
// of a write that never finished; and the system's codes and texts.
#include <windows.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/Errors.h"
#include "platform/FileReplace.h"
#include "platform/FileSystem.h"
#include "platform/TextFiles.h"
#include "work_dir.h"

namespace {

using testsupport::EntriesIn;
using testsupport::TempWorkDir;

struct RefusedCase {
  const char* name;
  std::function<void(const TempWorkDir&)> prepare;
  const char* file;  // the name written
  DWORD error;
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
    EXPECT_EQ(error.ErrorCode, static_cast<int>(c.error));
    EXPECT_EQ(error.Message(), platform::SysErrorMessage(static_cast<int>(c.error)));
  }
  EXPECT_EQ(EntriesIn(dir.Path()), before);
  // A read-only file is made writable again, so that the folder can go.
  SetFileAttributesW(L"Save", FILE_ATTRIBUTE_NORMAL);
}

// The progress file's write says which file it could not write: the full
// path, then the system's text, with the system's code.
TEST_P(RefusedReplaceTest, ProgressFileWriteNamesTheFile) {
  const RefusedCase& c = GetParam();
  TempWorkDir dir;
  c.prepare(dir);
  const std::string fullPath = (std::filesystem::current_path() / c.file).string();
  try {
    platform::WriteIntegerToTextFile(c.file, 5);
    ADD_FAILURE() << "the write succeeded";
  } catch (const platform::EInOutError& error) {
    EXPECT_EQ(error.ErrorCode, static_cast<int>(c.error));
    EXPECT_EQ(error.Message(), "Cannot write file \"" + fullPath + "\". " +
                                   platform::SysErrorMessage(static_cast<int>(c.error)));
  }
  SetFileAttributesW(L"Save", FILE_ATTRIBUTE_NORMAL);
}

INSTANTIATE_TEST_SUITE_P(
    Places, RefusedReplaceTest,
    testing::Values(RefusedCase{"FolderInItsPlace",
                                [](const TempWorkDir& dir) { dir.WriteFile("Save/inside", "1"); },
                                "Save", ERROR_ACCESS_DENIED},
                    RefusedCase{"ReadOnlyFile",
                                [](const TempWorkDir& dir) {
                                  dir.WriteFile("Save", "3\r\n");
                                  ASSERT_TRUE(SetFileAttributesW(L"Save", FILE_ATTRIBUTE_READONLY));
                                },
                                "Save", ERROR_ACCESS_DENIED},
                    RefusedCase{"MissingFolder", [](const TempWorkDir&) {}, "missing\\Save",
                                ERROR_PATH_NOT_FOUND}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

// The system's text for a code, without the line break Windows ends it with.
TEST(SysErrorMessageTest, IsTheSystemsTextOnOneLine) {
  const std::string text = platform::SysErrorMessage(ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(text.empty());
  EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
  EXPECT_NE(text, platform::SysErrorMessage(ERROR_ACCESS_DENIED));
}

// The file's content is replaced as a whole: the new bytes, the file's
// attributes kept, no temporary file left, and those an interrupted write
// left behind removed (only files of exactly their form).
TEST(ReplaceFileContentTest, ReplacesTheWholeFileAndClearsOldTemporaries) {
  TempWorkDir dir;
  dir.WriteFile("Save", "old content that is longer than the new\r\n");
  ASSERT_TRUE(SetFileAttributesW(L"Save", FILE_ATTRIBUTE_HIDDEN));
  dir.WriteFile(".Save.partial-a1B2c3", "left by a killed write");
  dir.WriteFile(".Save.partial-toolong", "not of the form");
  dir.WriteFile(".Other.partial-a1B2c3", "another file's");
  platform::ReplaceFileContent("Save", "7\r\n");
  EXPECT_EQ(dir.ReadFile("Save"), "7\r\n");
  EXPECT_TRUE(GetFileAttributesW(L"Save") & FILE_ATTRIBUTE_HIDDEN)
      << "the file's attributes are kept";
  EXPECT_EQ(EntriesIn(dir.Path()),
            (std::vector<std::string>{".Other.partial-a1B2c3", ".Save.partial-toolong", "Save"}));
}

// A file that is not there yet is made; the game's backslashes name folders.
TEST(ReplaceFileContentTest, MakesAMissingFileInAFolderNamedWithBackslashes) {
  TempWorkDir dir;
  dir.WriteFile("progress/other", "mine");
  platform::ReplaceFileContent("progress\\Save", "2\r\n");
  EXPECT_EQ(dir.ReadFile("progress/Save"), "2\r\n");
  EXPECT_EQ(EntriesIn(dir.Path() + "/progress"), (std::vector<std::string>{"Save", "other"}));
}

// Reading: a missing file is the form library's "File not found" (code 2),
// whether the file or its folder is missing; a folder is the system's error.
TEST(ReadIntegerFromTextFileTest, MissingFileAndFolderInItsPlace) {
  TempWorkDir dir;
  dir.WriteFile("Folder/inside", "1");
  for (const char* missing : {"Save", "missing\\Save"}) {
    try {
      platform::ReadIntegerFromTextFile(missing);
      ADD_FAILURE() << missing << " was read";
    } catch (const platform::EInOutError& error) {
      EXPECT_EQ(error.ErrorCode, 2) << missing;
      EXPECT_EQ(error.Message(), "File not found") << missing;
    }
  }
  try {
    platform::ReadIntegerFromTextFile("Folder");
    ADD_FAILURE() << "a folder was read";
  } catch (const platform::EInOutError& error) {
    EXPECT_EQ(error.ErrorCode, static_cast<int>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(error.Message(), platform::SysErrorMessage(ERROR_ACCESS_DENIED));
  }
}

// Names beyond the 8-bit code page reach the system whole: the program's
// UTF-8 becomes the system's wide characters.
TEST(ReplaceFileContentTest, NamesInUtf8ReachTheSystem) {
  TempWorkDir dir;
  const std::string name = "\xD0\xA1\xD0\xB5\xD0\xB9\xD0\xB2-\xE2\x9C\x93";  // "Сейв-✓"
  platform::WriteIntegerToTextFile(name, 9);
  EXPECT_EQ(platform::ReadIntegerFromTextFile(name), 9);
  const std::filesystem::path expected =
      std::filesystem::path(std::u8string(name.begin(), name.end()));
  EXPECT_TRUE(std::filesystem::exists(expected));
}

}  // namespace
