// The Windows folder's DLL rules (dist/windows/windows_dlls.cmake), run by
// cmake on folders of stand-in files: a stand-in objdump prints for each
// file the imports written down for its name, so the rules are held to
// their cases here, without the cross tools.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "process.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;

class WindowsDlls : public testing::Test {
 protected:
  void SetUp() override {
    // objdump -p FILE: one "DLL Name:" line per import, as the real one.
    tools.WriteFile("objdump",
                    "#!/bin/sh\n"
                    "[ \"$1\" = -p ] || exit 2\n"
                    "imports=\"$(dirname \"$0\")/imports/$(basename \"$2\")\"\n"
                    "[ -f \"$imports\" ] || exit 0\n"
                    "sed 's/^/\\tDLL Name: /' \"$imports\"\n");
    fs::permissions(tools.File("objdump"), fs::perms::owner_exec, fs::perm_options::add);
  }

  // A stand-in program or DLL importing `imports` (its letter case kept);
  // what it imports goes by its name, wherever it is copied.
  void Make(const TempDir& dir, const std::string& name, const std::vector<std::string>& imports) {
    std::string list;
    for (const std::string& dll : imports) list += dll + "\n";
    dir.WriteFile(name, "MZ");
    tools.WriteFile("imports/" + name, list);
  }

  // Runs the rules in `mode` on `folder`; the exit status and what cmake
  // said, its lines (which cmake wraps) joined by single spaces.
  testsupport::CommandResult Run(const std::string& mode) {
    testsupport::CommandResult result = testsupport::RunCommand(
        {"sh", "-c", "exec \"$@\" 2>&1", "sh", CMAKE_BIN, "-DDLL_MODE=" + mode,
         "-DDLL_FOLDER=" + folder.Path(), "-DDLL_SEARCH_DIRS=" + libs.Path() + ";" + runtime.Path(),
         "-DDLL_OBJDUMP=" + tools.File("objdump"), "-P",
         SOURCE_DIR "/dist/windows/windows_dlls.cmake"});
    std::string joined;
    for (char c : result.output) {
      const bool space = std::isspace(static_cast<unsigned char>(c));
      if (!space) {
        joined += c;
      } else if (!joined.empty() && joined.back() != ' ') {
        joined += ' ';
      }
    }
    result.output = joined;
    return result;
  }

  TempDir tools;
  TempDir folder;   // the product's flat folder
  TempDir libs;     // where the libraries were built
  TempDir runtime;  // the compiler's runtime
};

TEST_F(WindowsDlls, BundleCopiesWhatIsImportedAndWhatThatImports) {
  Make(folder, "main.exe",
       {"SDL2.dll", "KERNEL32.dll", "msvcrt.dll", "OPENGL32.dll", "libwinpthread-1.dll"});
  Make(folder, "check-level.exe", {"zlib1.dll", "api-ms-win-crt-runtime-l1-1-0.dll"});
  Make(libs, "SDL2.dll",
       {"USER32.dll", "GDI32.dll", "WINMM.dll", "IMM32.dll", "SETUPAPI.dll", "VERSION.dll"});
  Make(libs, "Irrlicht.dll", {"libstdc++-6.dll"});  // imported by no one here
  Make(runtime, "libwinpthread-1.dll", {"KERNEL32.dll"});
  Make(runtime, "ZLIB1.DLL", {"libgcc_s_seh-1.dll"});
  Make(runtime, "libgcc_s_seh-1.dll", {"kernel32.dll"});
  const auto result = Run("bundle");
  ASSERT_EQ(result.exitCode, 0) << result.output;
  for (const char* dll : {"SDL2.dll", "libwinpthread-1.dll", "ZLIB1.DLL", "libgcc_s_seh-1.dll"}) {
    EXPECT_TRUE(folder.Exists(dll)) << dll;
  }
  EXPECT_FALSE(folder.Exists("Irrlicht.dll"));
  EXPECT_FALSE(folder.Exists("libstdc++-6.dll"));
  // What was bundled passes the check.
  const auto check = Run("check");
  EXPECT_EQ(check.exitCode, 0) << check.output;
}

TEST_F(WindowsDlls, BundleFailsNamingADllFoundNowhere) {
  Make(folder, "main.exe", {"SDL2.dll", "KERNEL32.dll"});
  Make(libs, "SDL2.dll", {"dbghelp.dll"});
  const auto result = Run("bundle");
  EXPECT_NE(result.exitCode, 0);
  EXPECT_NE(result.output.find("dbghelp.dll (imported by SDL2.dll)"), std::string::npos)
      << result.output;
}

TEST_F(WindowsDlls, CheckFailsOnEveryImportNeitherBundledNorWindowsOwn) {
  Make(folder, "alkash-street.exe", {"KERNEL32.dll", "SHELL32.dll", "ole32.dll"});
  Make(folder, "main.exe", {"SDL2.dll", "zlib1.dll"});
  Make(folder, "SDL2.dll", {"USER32.dll", "d3d9.dll"});
  // In the search folders, but a check looks at the folder alone.
  Make(libs, "zlib1.dll", {});
  const auto result = Run("check");
  EXPECT_NE(result.exitCode, 0);
  EXPECT_NE(result.output.find("d3d9.dll (imported by SDL2.dll)"), std::string::npos)
      << result.output;
  EXPECT_NE(result.output.find("zlib1.dll (imported by main.exe)"), std::string::npos)
      << result.output;
  EXPECT_EQ(result.output.find("SHELL32"), std::string::npos) << result.output;
  EXPECT_FALSE(folder.Exists("zlib1.dll"));
}

TEST_F(WindowsDlls, AFolderWithoutProgramsIsAnError) {
  const auto result = Run("check");
  EXPECT_NE(result.exitCode, 0);
  EXPECT_NE(result.output.find("no programs"), std::string::npos) << result.output;
}

}  // namespace
