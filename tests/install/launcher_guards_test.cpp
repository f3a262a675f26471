// What the installed launcher does for the player before it starts a
// program, with stand-ins for the programs: a progress file the game could
// not play from is set aside and the game starts from the shipped one; a
// level file with errors is not played, and the checker's report says
// where they are; the demo's own reason for ending is not talked over.
// Nothing of the player's is lost: every file is compared before and after.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "case_names.h"
#include "launcher_folder.h"

namespace producttest {
namespace {

// Every file below `folder` (links not followed) with its bytes, or where
// it points.
std::map<std::string, std::string> Contents(const fs::path& folder) {
  std::map<std::string, std::string> contents;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = entry.path().lexically_relative(folder).string();
    if (entry.is_symlink())
      contents[name] = "-> " + fs::read_symlink(entry.path()).string();
    else if (entry.is_regular_file())
      contents[name] = Read(entry.path());
    else
      contents[name] = "(folder)";
  }
  return contents;
}

std::string RandomBytes(size_t count) {
  std::mt19937 random(20261217);
  std::string bytes;
  for (size_t i = 0; i < count; ++i) bytes += static_cast<char>(random() & 0xff);
  // Never a number by chance: the first word holds a letter.
  bytes[0] = 'x';
  return bytes;
}

// How the player's Save is before the launch.
struct SaveCase {
  const char* what;
  std::function<void(const fs::path& work)> make;
  // Why the game could not play from it; "" when it plays as it is.
  std::string problem;
};

class LauncherSaveTest : public LauncherFolderTest, public testing::WithParamInterface<SaveCase> {};

TEST_P(LauncherSaveTest, ADamagedSaveIsKeptAsideAndTheGameStartsFromTheShippedOne) {
  const SaveCase& c = GetParam();
  fs::create_directories(Work());
  c.make(Work());
  // The player's level 6, and a level 5 in another letter case: the game
  // finds both.
  Write(Work() / "level6", "<GRASS>\n</GRASS>\n");
  Write(Work() / "LEVEL5", "<GRASS>\n</GRASS>\n");
  // Prepared once, so that only the Save check differs from run to run.
  const std::map<std::string, std::string> before = Contents(Work());
  const std::string started = sandbox_.File("started");

  const auto [code, err] = Run({}, "run", {{"GAME_STARTED", started}});
  EXPECT_EQ(code, 0) << err;
  EXPECT_TRUE(fs::exists(started)) << "the game was not started";
  std::map<std::string, std::string> after = Contents(Work());
  after.erase(".linked-data");
  for (const auto& entry : fs::directory_iterator(Data())) after.erase(entry.path().filename());
  if (c.problem.empty()) {
    EXPECT_EQ(err, "");
    std::map<std::string, std::string> expected = before;
    for (const auto& entry : fs::directory_iterator(Data()))
      expected.erase(entry.path().filename());
    after["Save"] = Read(Work() / "Save");
    expected["Save"] = before.count("Save") ? before.at("Save") : Read(Data() / "Save");
    EXPECT_EQ(after, expected);
    return;
  }
  // The old Save, whatever it was, under its new name; the shipped one in
  // its place.
  EXPECT_EQ(Read(Work() / "Save"), "1\r\n");
  std::string kept;
  for (const auto& entry : fs::directory_iterator(Work())) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("Save.damaged-", 0) == 0) kept = name;
  }
  ASSERT_NE(kept, "") << err;
  EXPECT_EQ(kept.size(), std::string("Save.damaged-20261217-231500").size()) << kept;
  std::map<std::string, std::string> moved;
  for (const auto& [name, content] : before) {
    const bool save = name == "Save" || name.rfind("Save/", 0) == 0;
    moved[save ? kept + name.substr(4) : name] = content;
  }
  for (const auto& entry : fs::directory_iterator(Data())) moved.erase(entry.path().filename());
  std::map<std::string, std::string> now = after;
  now.erase("Save");
  EXPECT_EQ(now, moved) << "the player's files changed";
  EXPECT_EQ(err, "alkash-street: your progress file " + (Work() / "Save").string() +
                     " was set aside because " + c.problem + ": the old file is kept as " +
                     (Work() / kept).string() +
                     ", and the game starts from the shipped progress (level 1)\n");
}

auto SaveOf(std::string bytes) {
  return [bytes](const fs::path& work) { Write(work / "Save", bytes); };
}

INSTANTIATE_TEST_SUITE_P(
    Launcher, LauncherSaveTest,
    testing::Values(
        SaveCase{"random bytes", SaveOf(RandomBytes(200)),
                 "it cannot be read (Invalid numeric input)"},
        SaveCase{"ten megabytes of digits", SaveOf(std::string(10 << 20, '7')),
                 "it cannot be read (Invalid numeric input)"},
        SaveCase{"a number past 32 bits", SaveOf("2147483648\r\n"),
                 "it cannot be read (Invalid numeric input)"},
        SaveCase{"empty, which reads as level 0", SaveOf(""),
                 "it names level 0, which has no level file"},
        SaveCase{"white space only", SaveOf(" \r\n\t"),
                 "it names level 0, which has no level file"},
        SaveCase{"a level with no file", SaveOf("7\r\n"),
                 "it names level 7, which has no level file"},
        SaveCase{"a negative level", SaveOf("-1"), "it names level -1, which has no level file"},
        SaveCase{"a folder", [](const fs::path& work) { Write(work / "Save/inside", "kept"); },
                 "it cannot be read (Is a directory)"},
        SaveCase{"a link to nothing",
                 [](const fs::path& work) { fs::create_symlink(work / "gone", work / "Save"); },
                 "it cannot be read (File not found)"},
        SaveCase{"a shipped level", SaveOf("3\r\n"), ""},
        SaveCase{"the last level, with blanks before it", SaveOf("\r\n  4"), ""},
        SaveCase{"a plus sign", SaveOf("+2 and more"), ""},
        SaveCase{"the player's own level", SaveOf("6\r\n"), ""},
        SaveCase{"a level file in another letter case", SaveOf("5"), ""},
        SaveCase{"no Save: the shipped one", [](const fs::path&) {}, ""}),
    testsupport::NameFromWhat());

// The demo and the settings it is not for take no look at Save: the demo
// does not read it, and --reset-progress sets it aside anyway.
TEST_F(LauncherFolderTest, OnlyTheGameLooksAtSave) {
  Write(Work() / "Save", "7\r\n");
  const auto [code, err] = Run({"showreel"}, "demo");
  EXPECT_EQ(code, 0) << err;
  EXPECT_EQ(err, "");
  EXPECT_EQ(Read(Work() / "Save"), "7\r\n");
  const auto [resetCode, resetErr] = Run({"--reset-progress"}, "reset");
  EXPECT_EQ(resetCode, 0) << resetErr;
  EXPECT_TRUE(Contains(resetErr, "the game starts over; your old progress is kept in "))
      << resetErr;
  EXPECT_FALSE(Contains(resetErr, "set aside")) << resetErr;
  EXPECT_EQ(Read(Work() / "Save"), "1\r\n");
}

// The demo's own words on why it ended stand alone; only when it ended
// with 1 and said nothing does the launcher name what it could not open.
TEST_F(LauncherFolderTest, TheDemosOwnReasonIsNotTalkedOver) {
  const std::string model =
      "showreel: cannot load the model \"ninja.b3d\": the file ends inside a chunk";
  struct {
    std::optional<std::string> says;
    std::string status;
    std::string err;
  } cases[] = {
      {model, "1", model + "\n"},
      {std::nullopt, "1",
       "alkash-street: showreel ended with 1: it could not open a display or a sound output "
       "(SDL_AUDIODRIVER=dummy runs it without sound)\n"},
      {"CRITICAL: You are using the SDL disk i/o audio driver!", "1",
       "CRITICAL: You are using the SDL disk i/o audio driver!\n"
       "alkash-street: showreel ended with 1: it could not open a display or a sound output "
       "(SDL_AUDIODRIVER=dummy runs it without sound)\n"},
      {std::nullopt, "0", ""},
      {std::nullopt, "3", ""},
  };
  for (const auto& c : cases) {
    const auto [code, err] =
        Run({"showreel"}, "demo", {{"GAME_SAYS", c.says}, {"GAME_STATUS", c.status}});
    EXPECT_EQ(code, std::stoi(c.status)) << err;
    EXPECT_EQ(err, c.err);
  }
}

// The real checker over the real pictures, and a stand-in game.
class LauncherLevelTest : public LauncherFolderTest {
 protected:
  void SetUp() override {
    LauncherFolderTest::SetUp();
    fs::copy_file(fs::path(Tree().Programs()) / "check-level", Programs() / "check-level",
                  fs::copy_options::overwrite_existing);
    fs::copy(fs::path(Tree().Data()) / "Image", Data() / "Image",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  }
};

// A level file with errors is not played: the checker's report names the
// file, line and column; with warnings only, they are shown and it plays.
TEST_F(LauncherLevelTest, ALevelIsCheckedBeforeItIsPlayed) {
  Write(Sandbox() / "broken", "<GRASS>\nPosX= \"0.5\"\n</GRASS>\n<GRASS>\nPosX= \"-3PosX= \"\n");
  Write(Sandbox() / "warned", "<GRASS>\nPosX= \"0.5\"\n</GRASS>\n<TREE></TREE>\n");
  Write(Sandbox() / "clean", "<GRASS>\nPosX= \"0.5\"\n</GRASS>\n");
  Write(Work() / "Save", "3\r\n");
  const std::map<std::string, std::string> work = Contents(Work());
  const std::string started = sandbox_.File("started");
  struct {
    std::string level;
    int code;
    std::vector<std::string> says;
    bool plays;
  } cases[] = {
      {"broken",
       1,
       {"broken:5:", ": error: ",
        "alkash-street: the game was not started: the level file broken has errors"},
       false},
      {"warned", 0, {"warned:4:2: warning: unknown kind 'TREE'"}, true},
      {"clean", 0, {}, true},
  };
  for (const auto& c : cases) {
    fs::remove(started);
    const auto [code, err] = Run({"--level", c.level}, c.level, {{"GAME_STARTED", started}});
    EXPECT_EQ(code, c.code) << err;
    for (const std::string& part : c.says)
      EXPECT_TRUE(Contains(err, part)) << part << " not in\n" << err;
    if (c.says.empty()) {
      EXPECT_EQ(err, "");
    }
    EXPECT_FALSE(Contains(err, " objects, Y ")) << "the checker's summary is not the player's";
    EXPECT_EQ(fs::exists(started), c.plays) << c.level;
    EXPECT_TRUE(fs::is_empty(Sandbox() / "tmp")) << "a scratch folder stayed";
  }
  EXPECT_EQ(Contents(Work()), work) << "the player's folder changed";
}

}  // namespace
}  // namespace producttest
