// What the tests of the installed product share: the installed tree, and
// a tree of its own around the installed launcher whose programs are
// stand-in scripts, so that what the launcher makes of the player's folder
// shows without a window.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "installed_tree.h"
#include "process.h"
#include "temp_dir.h"

namespace producttest {

using namespace std::chrono_literals;
using testsupport::CommandResult;
using testsupport::InstalledTree;
using testsupport::RunCommand;
using testsupport::TempDir;

namespace fs = std::filesystem;

constexpr auto Read = testsupport::ReadWhole;
constexpr auto Write = testsupport::WriteWhole;

inline bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Runs a command to its end with its standard error in its output.
inline CommandResult RunWithErrors(std::vector<std::string> argv) {
  argv.insert(argv.begin(), {"sh", "-c", "exec \"$@\" 2>&1", "sh"});
  return RunCommand(argv);
}

inline const InstalledTree& Tree() {
  static const InstalledTree tree(CMAKE_BIN, BUILD_DIR);
  return tree;
}

class ProductTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Tree().Ok()) << Tree().Log(); }
  fs::path Share() const { return Tree().Share(); }
};

// The installed launcher in a tree of its own whose game is a stand-in
// script: what the launcher makes of the player's folder shows without a
// window. The data has the shapes that matter: files, the progress file,
// and a folder of pictures.
class LauncherFolderTest : public ProductTest {
 protected:
  void SetUp() override {
    ProductTest::SetUp();
    // Readable by anyone: some cases run the launcher as another user.
    fs::permissions(sandbox_.Path(), fs::perms::owner_all | fs::perms::group_read |
                                         fs::perms::group_exec | fs::perms::others_read |
                                         fs::perms::others_exec);
    fs::create_directories(Prefix() / "bin");
    fs::copy_file(Tree().Launcher(), Prefix() / "bin/alkash-street");
    fs::permissions(Prefix() / "bin/alkash-street",
                    fs::perms::all & ~fs::perms::group_write & ~fs::perms::others_write);
    for (const std::string entry : {"Save", "level1", "level2", "level3", "level4", "Image/a.bmp"})
      Write(Data() / entry, entry == "Save" ? "1\r\n" : entry + "\n");
    // The game and the demo: say they started, and when asked to, hold on
    // until released, say something on standard error and end with a
    // status of the test's choosing. The checker finds nothing to say.
    for (const std::string program : {"main", "showreel"}) {
      const fs::path path = Prefix() / "libexec/alkash-street" / program;
      Write(path,
            "#!/bin/sh\n"
            "[ -z \"$GAME_STARTED\" ] || : >\"$GAME_STARTED\"\n"
            "[ -z \"$GAME_RELEASE\" ] || while [ ! -e \"$GAME_RELEASE\" ]; do sleep 0.02; done\n"
            "[ -z \"$GAME_SAYS\" ] || printf '%s\\n' \"$GAME_SAYS\" >&2\n"
            "exit \"${GAME_STATUS:-0}\"\n");
      fs::permissions(path, fs::perms::all & ~fs::perms::group_write & ~fs::perms::others_write);
    }
    Write(Programs() / "check-level", "#!/bin/sh\n");
    fs::permissions(Programs() / "check-level",
                    fs::perms::all & ~fs::perms::group_write & ~fs::perms::others_write);
    fs::create_directories(Sandbox() / "tmp");
  }

  fs::path Sandbox() const { return sandbox_.Path(); }
  fs::path Prefix() const { return Sandbox() / "prefix"; }
  fs::path Data() const { return Prefix() / "share/alkash-street"; }
  fs::path Programs() const { return Prefix() / "libexec/alkash-street"; }
  fs::path Work() const { return Sandbox() / "xdg/alkash-street"; }

  testsupport::ChildProcess::Options Options(
      std::vector<std::string> args, const std::string& name,
      std::map<std::string, std::optional<std::string>> extra = {}) const {
    testsupport::ChildProcess::Options options;
    options.argv = {(Prefix() / "bin/alkash-street").string()};
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    options.workingDirectory = sandbox_.Path();
    options.environment = {{"HOME", sandbox_.Path()},
                           {"XDG_DATA_HOME", sandbox_.Path() + "/xdg"},
                           {"TMPDIR", sandbox_.Path() + "/tmp"},
                           {"GAME_STARTED", std::nullopt},
                           {"GAME_RELEASE", std::nullopt},
                           {"GAME_SAYS", std::nullopt},
                           {"GAME_STATUS", std::nullopt}};
    for (const auto& [key, value] : extra) options.environment[key] = value;
    options.stderrFile = sandbox_.File(name + ".err");
    return options;
  }

  // Runs the launcher to its end: its exit code and its standard error.
  std::pair<int, std::string> Run(
      std::vector<std::string> args, const std::string& name,
      std::map<std::string, std::optional<std::string>> extra = {}) const {
    testsupport::ChildProcess launcher(Options(std::move(args), name, std::move(extra)));
    const std::optional<int> code = launcher.WaitForExit(30s);
    return {code.value_or(-1), sandbox_.ReadFile(name + ".err")};
  }

  // Every path under `folder`, with where each link points.
  static std::string Listing(const fs::path& folder) {
    std::vector<std::string> lines;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      std::string line = entry.path().string();
      if (entry.is_symlink()) line += " -> " + fs::read_symlink(entry.path()).string();
      lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
  }

  TempDir sandbox_;
};

}  // namespace producttest
