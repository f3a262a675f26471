// File streams on Windows: reading across the buffered window and writing
// through handles, the file's identity, failed opens with the system's
// reasons, and handles closed again.
#include <windows.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/Errors.h"
#include "platform/FileSystem.h"
#include "platform/Streams.h"
#include "work_dir.h"

namespace {

using platform::TFileStream;
using testsupport::TempWorkDir;

// Bytes that differ from one place to the next, longer than the window.
std::string Pattern(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 256) & 0xFF);
  return bytes;
}

TEST(FileStreamWindowsTest, ReadsAcrossTheWindowAndWritesAtThePosition) {
  TempWorkDir dir;
  const std::string bytes = Pattern(200000);
  dir.WriteFile("data", bytes);
  TFileStream file("data", platform::fmOpenReadWrite);
  EXPECT_EQ(file.Size(), static_cast<int64_t>(bytes.size()));
  std::string head(1000, '\0');
  ASSERT_EQ(file.Read(head.data(), 1000), 1000);
  EXPECT_EQ(head, bytes.substr(0, 1000));
  // A large read goes past the window, straight into the caller's memory.
  std::string rest(bytes.size(), '\0');
  ASSERT_EQ(file.Read(rest.data(), static_cast<int64_t>(rest.size())),
            static_cast<int64_t>(bytes.size() - 1000));
  EXPECT_EQ(rest.substr(0, bytes.size() - 1000), bytes.substr(1000));
  file.SetPosition(70000);
  ASSERT_EQ(file.Write("XYZ", 3), 3);
  file.SetPosition(69999);
  uint8_t c = 0;
  std::string seen;
  for (int i = 0; i < 5 && file.ReadByte(c); ++i) seen += static_cast<char>(c);
  EXPECT_EQ(seen, bytes.substr(69999, 1) + "XYZ" + bytes.substr(70003, 1));
  file.SetPosition(file.Size());
  ASSERT_EQ(file.Write("end", 3), 3);
  EXPECT_EQ(file.Size(), static_cast<int64_t>(bytes.size() + 3));
  EXPECT_FALSE(file.ReadByte(c));
}

TEST(FileStreamWindowsTest, IdentityTellsOneStateOfTheFileFromAnother) {
  TempWorkDir dir;
  dir.WriteFile("a", "1234");
  dir.WriteFile("b", "1234");
  const platform::TFileIdentity a = TFileStream("a", platform::fmOpenRead).Identity();
  EXPECT_EQ(a.Size, 4);
  EXPECT_EQ(TFileStream("a", platform::fmOpenRead).Identity(), a) << "the same file, unchanged";
  EXPECT_NE(TFileStream("b", platform::fmOpenRead).Identity(), a)
      << "another file of the same bytes";
  EXPECT_GT(a.ModifiedNs, 1600000000LL * 1000000000LL) << "counted from 1970, in nanoseconds";
}

TEST(FileStreamWindowsTest, FailedOpensNameTheFullPathAndTheSystemsReason) {
  TempWorkDir dir;
  dir.WriteFile("folder/inside", "1");
  const std::string full = platform::ExpandFileName(".") + "\\";
  const std::string missing = platform::SysErrorMessage(ERROR_FILE_NOT_FOUND);
  const std::string denied = platform::SysErrorMessage(ERROR_ACCESS_DENIED);
  const std::string noPath = platform::SysErrorMessage(ERROR_PATH_NOT_FOUND);
  struct Case {
    std::string path;
    uint16_t mode;
    std::string message;
  };
  const Case cases[] = {
      {"level9", platform::fmOpenRead | platform::fmShareDenyWrite,
       "Cannot open file \"" + full + "level9\". " + missing},
      {"folder", platform::fmOpenRead, "Cannot open file \"" + full + "folder\". " + denied},
      {"nowhere\\x", platform::fmCreate,
       "Cannot create file \"" + full + "nowhere\\x\". " + noPath},
      {"nowhere/x", platform::fmCreate, "Cannot create file \"" + full + "nowhere\\x\". " + noPath},
  };
  for (const auto& k : cases) {
    try {
      TFileStream f(k.path, k.mode);
      ADD_FAILURE() << k.path << " opened";
    } catch (const platform::Exception& e) {
      EXPECT_EQ(e.Message(), k.message);
    }
  }
}

// Whether the file can be opened by one who shares it with nobody: not
// while any handle to it is open.
bool OpenedByNobody(const wchar_t* name) {
  HANDLE handle =
      CreateFileW(name, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  CloseHandle(handle);
  return true;
}

TEST(FileStreamWindowsTest, DestructionClosesTheFile) {
  TempWorkDir dir;
  dir.WriteFile("data", "x");
  {
    TFileStream f("data", platform::fmOpenRead);
    EXPECT_FALSE(OpenedByNobody(L"data"));
  }
  EXPECT_TRUE(OpenedByNobody(L"data"));
  {
    TFileStream f("data", platform::fmOpenRead);
    // Open for reading, the file can still be deleted (and replaced), as
    // on POSIX systems.
    EXPECT_TRUE(DeleteFileW(L"data"));
  }
}

}  // namespace
