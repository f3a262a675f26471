// What goes wrong with the game's files: the progress file at start and at
// the end, level files at a start and at a level change, and the player's
// picture.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "scenario.h"

namespace {

using namespace scenario;
using platform::VK_ESCAPE;
using platform::VK_UP;
using testsupport::TempWorkDir;
using testsupport::WriteGameFiles;

// ---------------------------------------------------------------- reading "Save"

struct SaveCase {
  std::string content;
  bool readable;
  int level;  // when readable
};

std::ostream& operator<<(std::ostream& out, const SaveCase& c) {
  out << "\"";
  for (char ch : c.content) {
    if (ch == '\r')
      out << "\\r";
    else if (ch == '\n')
      out << "\\n";
    else if (ch == '\t')
      out << "\\t";
    else if (static_cast<unsigned char>(ch) < 32)
      out << "\\x" << std::hex << int(ch) << std::dec;
    else
      out << ch;
  }
  return out << "\"";
}

// A case's name spells out its content: letters and digits as they are,
// the rest by name ("3 levels\r\n" is "Holding3SpacelevelsCRLF").
std::string CaseNameOfContent(const std::string& content) {
  if (content.empty()) return "Empty";
  std::string name = "Holding";
  for (char ch : content) {
    const unsigned char u = static_cast<unsigned char>(ch);
    if (std::isalnum(u) && u < 128)
      name += ch;
    else if (ch == '\r')
      name += "CR";
    else if (ch == '\n')
      name += "LF";
    else if (ch == ' ')
      name += "Space";
    else if (ch == '\t')
      name += "Tab";
    else if (ch == '-')
      name += "Minus";
    else if (ch == '+')
      name += "Plus";
    else if (ch == '.')
      name += "Dot";
    else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "X%02X", u);
      name += hex;
    }
  }
  return name;
}

class SaveReadingTest : public testing::TestWithParam<SaveCase> {};

TEST_P(SaveReadingTest, FirstWordIsTheLevel) {
  const SaveCase& c = GetParam();
  TempWorkDir dir;
  WriteGameFiles(dir);
  dir.WriteFile("Save", c.content);
  HeadlessGame game;
  if (c.readable) {
    ASSERT_NE(game.Manager(), nullptr) << game.MessagesUtf8();
    EXPECT_EQ(game.Manager()->level, c.level);
    EXPECT_TRUE(game.backend.messages.empty()) << game.MessagesUtf8();
  } else {
    EXPECT_EQ(game.Manager(), nullptr);
    ASSERT_EQ(game.backend.messages.size(), 1u);
    EXPECT_EQ(game.backend.messages[0].kind, TMessageKind::Error);
    EXPECT_EQ(game.backend.messages[0].utf8, "Invalid numeric input.");
  }
}

const std::string k32Zeros(32, '0');

INSTANTIATE_TEST_SUITE_P(
    Contents, SaveReadingTest,
    testing::Values(
        SaveCase{"3", true, 3}, SaveCase{"3\r\n", true, 3}, SaveCase{"\r\n\r\n   3\r\n", true, 3},
        SaveCase{"\t \x01\x1f 3", true, 3}, SaveCase{"3 levels\r\n", true, 3},
        SaveCase{"3\r\nxyz\r\n", true, 3}, SaveCase{"", true, 0}, SaveCase{" \r\n\t \r\n", true, 0},
        SaveCase{"-7", true, -7}, SaveCase{"+5", true, 5}, SaveCase{"0", true, 0},
        SaveCase{"2147483647", true, 2147483647}, SaveCase{"-2147483648", true, -2147483647 - 1},
        // At most 32 characters are read: a 33rd is dropped.
        SaveCase{k32Zeros + "7", true, 0}, SaveCase{std::string(31, '0') + "7", true, 7},
        SaveCase{std::string(33, '1'), false, 0}, SaveCase{"2147483648", false, 0},
        SaveCase{"-2147483649", false, 0}, SaveCase{"99999999999", false, 0},
        SaveCase{"abc", false, 0}, SaveCase{"3abc", false, 0}, SaveCase{"3.0", false, 0},
        SaveCase{"-", false, 0}, SaveCase{"+", false, 0},
        SaveCase{"\xEF\xBB\xBF"
                 "3",
                 false, 0}),
    [](const testing::TestParamInfo<SaveCase>& info) {
      return CaseNameOfContent(info.param.content);
    });

TEST(SaveFailureTest, MissingSaveIsFileNotFound) {
  TempWorkDir dir;
  WriteGameFiles(dir);
  dir.Remove("Save");
  HeadlessGame game;
  EXPECT_EQ(game.Manager(), nullptr);
  ASSERT_EQ(game.backend.messages.size(), 1u);
  EXPECT_EQ(game.backend.messages[0].utf8, "File not found.");
}

// A "Save" that exists but cannot be read is no level 0.
TEST(SaveFailureTest, UnreadableSaveIsAnError) {
  TempWorkDir dir;
  WriteGameFiles(dir);
  dir.Remove("Save");
  ASSERT_EQ(::mkdir((dir.Path() + "/Save").c_str(), 0755), 0);
  {
    HeadlessGame game;
    EXPECT_EQ(game.Manager(), nullptr) << "a folder named Save was read as a level";
    EXPECT_EQ(Shown(game, TMessageKind::Error), std::vector<std::string>{"Is a directory."});
  }
  EXPECT_TRUE(std::filesystem::is_directory(dir.Path() + "/Save"));
}

// An empty file reads as level 0, so a start loads "level0".
TEST(SaveFailureTest, EmptySaveStartsLevelZero) {
  TempWorkDir dir;
  WriteGameFiles(dir);
  dir.WriteFile("Save", "");
  dir.WriteFile("level0", Element("GRASS", 0.5f, 0.5f));
  {
    HeadlessGame game;
    ASSERT_NE(game.Manager(), nullptr);
    PassSplash(game);
    ASSERT_TRUE(ClickAt(game, kStartX, kStartY));
    EXPECT_TRUE(game.backend.messages.empty()) << game.MessagesUtf8();
    EXPECT_EQ(CountOf<TGrass>(game), 1);
    game.backend.QueueClose();
    game.RunFrame(0);
  }
  EXPECT_EQ(dir.ReadFile("Save"), "0\r\n");
}

// ---------------------------------------------------------------- writing "Save"

// Plays level 1 into level 2, so the level to be written differs from the
// file's content, then closes the window.
void PlayIntoLevelTwoAndClose(HeadlessGame& game) {
  PassSplash(game);
  ASSERT_TRUE(ClickAt(game, kStartX, kStartY));
  Hold(game, VK_UP);
  ASSERT_TRUE(game.RunFrame(17.0));
  ASSERT_EQ(game.Manager()->level, 2);
  game.backend.QueueClose();
  ASSERT_FALSE(game.RunFrame(0));
}

std::vector<std::string> FilesIn(const std::string& path) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path))
    if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

const std::vector<std::string> kGameFiles{"Save", "level1", "level2"};

TEST(SaveWritingTest, WriteProtectedSaveKeepsItsContent) {
  TempWorkDir dir;
  WriteGameFiles(dir, 1);
  dir.WriteFile("level1", "");
  dir.WriteFile("level2", "");
  const std::string save = dir.Path() + "/Save";
  ASSERT_EQ(::chmod(save.c_str(), 0444), 0);
  std::vector<std::string> errors;
  {
    HeadlessGame game;
    ASSERT_NE(game.Manager(), nullptr);
    PlayIntoLevelTwoAndClose(game);
    game.application->DestroyMainForm();
    errors = Shown(game, TMessageKind::Error);
  }
  // The system's reason, and the file that kept its old content.
  EXPECT_EQ(errors,
            std::vector<std::string>{"Cannot write file \"" + save + "\". Permission denied."});
  EXPECT_EQ(dir.ReadFile("Save"), "1\r\n");
  struct stat st;
  ASSERT_EQ(::stat(save.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0444u);
  EXPECT_EQ(FilesIn(dir.Path()), kGameFiles) << "something was left beside Save";
}

// Runs the game from level 1 into level 2 and closes it in a child process
// (for limits and identities that would hit the test program too), after
// `prepare` has run in the child just before the manager is destroyed.
// Gives the error messages shown, one per line, or a failure when the child
// did not end normally.
template <class Prepare>
testing::AssertionResult ErrorsOfAGameInAChild(Prepare prepare, std::string& errors) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return testing::AssertionFailure() << "no pipe";
  pid_t child = ::fork();
  if (child < 0) return testing::AssertionFailure() << "no child";
  if (child == 0) {
    ::close(pipeFds[0]);
    int code = 0;
    {
      HeadlessGame game;
      if (!game.Manager()) ::_exit(10);
      PlayIntoLevelTwoAndClose(game);
      if (testing::Test::HasFatalFailure()) ::_exit(11);
      if (!prepare()) ::_exit(12);
      game.application->DestroyMainForm();
      for (const std::string& error : Shown(game, TMessageKind::Error)) {
        std::string line = error + "\n";
        if (::write(pipeFds[1], line.data(), line.size()) < 0) code = 13;
      }
    }
    ::_exit(code);
  }
  ::close(pipeFds[1]);
  errors.clear();
  char buffer[256];
  ssize_t n;
  while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
    errors.append(buffer, static_cast<size_t>(n));
  ::close(pipeFds[0]);
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return testing::AssertionFailure() << "child lost";
  if (WIFSIGNALED(status))
    return testing::AssertionFailure() << "the game was killed by signal " << WTERMSIG(status);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return testing::AssertionFailure() << "the game ended with status " << status;
  return testing::AssertionSuccess();
}

// A write that fails half-way (here: no file may grow) leaves the old
// content, not an empty or partial file. The file-size limit does not end
// the game with SIGXFSZ: the write fails and its error is shown.
TEST(SaveWritingTest, FailedWriteLeavesTheOldContent) {
  TempWorkDir dir;
  WriteGameFiles(dir, 1);
  dir.WriteFile("level1", "");
  dir.WriteFile("level2", "");
  std::string errors;
  ASSERT_TRUE(ErrorsOfAGameInAChild(
      [] {
        rlimit limit{0, 0};
        return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
      },
      errors));
  EXPECT_EQ(errors, "Cannot write file \"" + dir.Path() + "/Save\". File too large.\n");
  EXPECT_EQ(dir.ReadFile("Save"), "1\r\n");
  EXPECT_EQ(FilesIn(dir.Path()), kGameFiles) << "something was left beside Save";
}

// The player's permissions stay as they were.
TEST(SaveWritingTest, SaveKeepsItsMode) {
  TempWorkDir dir;
  WriteGameFiles(dir, 1);
  dir.WriteFile("level1", "");
  dir.WriteFile("level2", "");
  const std::string save = dir.Path() + "/Save";
  ASSERT_EQ(::chmod(save.c_str(), 0600), 0);
  {
    HeadlessGame game;
    PlayIntoLevelTwoAndClose(game);
  }
  EXPECT_EQ(dir.ReadFile("Save"), "2\r\n");
  struct stat st;
  ASSERT_EQ(::stat(save.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// A "Save" that is a symbolic link stays one; its target gets the level, and
// the temporary file is made (and gone again) in the target's folder.
TEST(SaveWritingTest, LinkedSaveIsWrittenThroughTheLink) {
  TempWorkDir dir;
  WriteGameFiles(dir, 1);
  dir.WriteFile("level1", "");
  dir.WriteFile("level2", "");
  dir.Remove("Save");
  dir.WriteFile("progress/real", "1\r\n");
  const std::string save = dir.Path() + "/Save";
  ASSERT_EQ(::symlink("progress/real", save.c_str()), 0);
  {
    HeadlessGame game;
    ASSERT_NE(game.Manager(), nullptr) << game.MessagesUtf8();
    PlayIntoLevelTwoAndClose(game);
    EXPECT_TRUE(game.backend.messages.size() == 1u) << game.MessagesUtf8();
  }
  struct stat st;
  ASSERT_EQ(::lstat(save.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link became a file";
  EXPECT_EQ(dir.ReadFile("progress/real"), "2\r\n");
  EXPECT_EQ(FilesIn(dir.Path() + "/progress"), std::vector<std::string>{"real"});
  EXPECT_EQ(FilesIn(dir.Path()), kGameFiles);
}

// A temporary file left by a game killed between writing and renaming is
// removed at the next write; files of the player's that only look alike
// stay.
TEST(SaveWritingTest, StaleTemporaryFilesGoAtTheNextWrite) {
  TempWorkDir dir;
  WriteGameFiles(dir, 1);
  dir.WriteFile("level1", "");
  dir.WriteFile("level2", "");
  dir.WriteFile(".Save.partial-a1B2c3", "7\r\n");
  dir.WriteFile(".Save.partial-Zz9", "mine\r\n");
  dir.WriteFile(".Save.partial-a1B2c3.bak", "mine\r\n");
  dir.WriteFile("Save.a1B2c3", "mine\r\n");
  {
    HeadlessGame game;
    PlayIntoLevelTwoAndClose(game);
  }
  EXPECT_EQ(dir.ReadFile("Save"), "2\r\n");
  EXPECT_EQ(FilesIn(dir.Path()),
            (std::vector<std::string>{".Save.partial-Zz9", ".Save.partial-a1B2c3.bak", "Save",
                                      "Save.a1B2c3", "level1", "level2"}));
}

// No temporary file can be made in a folder the player may not write to,
// but "Save" itself is writable: it is rewritten in place.
TEST(SaveWritingTest, SaveInAReadOnlyFolderIsRewrittenInPlace) {
  TempWorkDir dir;
  WriteGameFiles(dir, 1);
  dir.WriteFile("level1", "");
  dir.WriteFile("level2", "");
  // The superuser may write anywhere: the game then runs as nobody.
  constexpr uid_t kNobody = 65534;
  const bool root = ::geteuid() == 0;
  const std::string save = dir.Path() + "/Save";
  if (root) {
    ASSERT_EQ(::chown(save.c_str(), kNobody, kNobody), 0);
  }
  ASSERT_EQ(::chmod(dir.Path().c_str(), 0555), 0);
  std::string errors;
  const testing::AssertionResult ran = ErrorsOfAGameInAChild(
      [&] { return !root || (::setgid(kNobody) == 0 && ::setuid(kNobody) == 0); }, errors);
  ::chmod(dir.Path().c_str(), 0755);
  ASSERT_TRUE(ran);
  EXPECT_EQ(errors, "");
  EXPECT_EQ(dir.ReadFile("Save"), "2\r\n");
  EXPECT_EQ(FilesIn(dir.Path()), kGameFiles);
}

// The saved file is an ordinary readable file however it was made.
TEST(SaveWritingTest, WrittenSaveIsReadableByTheOwnerAndOthers) {
  TempWorkDir dir;
  WriteGameFiles(dir, 1);
  dir.WriteFile("level1", "");
  dir.WriteFile("level2", "");
  {
    HeadlessGame game;
    PlayIntoLevelTwoAndClose(game);
  }
  EXPECT_EQ(dir.ReadFile("Save"), "2\r\n");
  struct stat st;
  ASSERT_EQ(::stat((dir.Path() + "/Save").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 0444, 0444u);
  EXPECT_EQ(FilesIn(dir.Path()), kGameFiles);
}

// ---------------------------------------------------------------- levels

class LevelFailureTest : public GameAtLevelTest {
 protected:
  std::string OpenError(const std::string& name) {
    return "Cannot open file \"" + dir.Path() + "/" + name + "\". No such file or directory.";
  }
  void Escape() {
    Hold(*game, VK_ESCAPE);
    ASSERT_TRUE(game->RunFrame(0));
    Hold(*game, VK_ESCAPE, false);
    ASSERT_TRUE(game->RunFrame(0));
    ASSERT_EQ(game->Manager()->state, kStateMenu);
  }
};

// A missing level at the start: the error is shown, the game plays on with
// just the player (no intro, no reset of the points), and the level change
// loads the next file.
TEST_F(LevelFailureTest, MissingLevelAtStartLeavesAnEmptyStreet) {
  dir.WriteFile("level4", Element("GRASS", 0.5f, 0.5f));
  Build(4);
  ASSERT_TRUE(ClickAt(*game, kStartX, kStartY));
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(game->RunFrame(0));
  ASSERT_EQ(M().points, 5);
  Escape();                                      // points 6
  ASSERT_EQ(game->backend.messages.size(), 1u);  // the intro

  dir.Remove("level4");
  ASSERT_TRUE(ClickAt(*game, kStartX, kStartY));
  ASSERT_EQ(game->backend.messages.size(), 2u) << game->MessagesUtf8();
  EXPECT_EQ(game->backend.messages[1].kind, TMessageKind::Error);
  EXPECT_EQ(game->backend.messages[1].utf8, OpenError("level4"));
  EXPECT_EQ(M().state, kStatePlaying);
  EXPECT_EQ(Objects(*game), std::vector<TGameObject*>{M().player});
  EXPECT_EQ(M().points, 7) << "the reset of the points belongs after the load";

  Hold(*game, VK_UP);
  EXPECT_FALSE(game->RunFrame(17.0));
  EXPECT_EQ(game->backend.messages.back().utf8, "Вы дошли домой.\rИ при этом зарабоали8 очков");
}

// Any level past the last one ends the game at the level end, also the
// largest number a "Save" can hold (whose successor is no 32-bit number).
TEST_F(LevelFailureTest, LargestSavedLevelEndsTheGameAtTheLevelEnd) {
  constexpr int kLargest = 2147483647;
  dir.WriteFile("level" + std::to_string(kLargest), Element("GRASS", 0.5f, 0.5f));
  Build(kLargest);
  ASSERT_TRUE(ClickAt(*game, kStartX, kStartY));
  ASSERT_EQ(CountOf<TGrass>(*game), 1) << game->MessagesUtf8();
  Hold(*game, VK_UP);
  EXPECT_FALSE(game->RunFrame(17.0)) << "the game went on";
  EXPECT_EQ(M().level, kLargest);
  EXPECT_EQ(game->backend.messages.back().utf8, "Вы дошли домой.\rИ при этом зарабоали2 очков");
}

TEST_F(LevelFailureTest, MissingLevelAtStartThenChangeLoadsNextLevel) {
  dir.WriteFile("level2", Element("GRASS", 0.5f, 0.5f));
  Build(1);
  ASSERT_TRUE(ClickAt(*game, kStartX, kStartY));
  ASSERT_EQ(Shown(*game, TMessageKind::Error), std::vector<std::string>{OpenError("level1")});
  ASSERT_NE(M().player, nullptr);
  Hold(*game, VK_UP);
  ASSERT_TRUE(game->RunFrame(17.0));
  EXPECT_EQ(M().level, 2);
  EXPECT_EQ(Shown(*game, TMessageKind::Information), std::vector<std::string>{"Уровень 2"});
  EXPECT_EQ(CountOf<TGrass>(*game), 1);
  EXPECT_TRUE(game->Form().Cadencer.Enabled());
}

// A level file that breaks off: the objects before the fault stay.
TEST_F(LevelFailureTest, BrokenLevelKeepsTheObjectsReadBeforeTheFault) {
  dir.WriteFile("level1", Element("GRASS", 0.5f, 0.5f) + "<CITIZEN>PosX=\"1,5\"</CITIZEN>" +
                              Element("GRASS", 1.5f, 0.5f));
  Build(1);
  ASSERT_TRUE(ClickAt(*game, kStartX, kStartY));
  EXPECT_EQ(Shown(*game, TMessageKind::Error),
            std::vector<std::string>{"'1,5' is not a valid floating point value."});
  EXPECT_EQ(CountOf<TGrass>(*game), 1);
  EXPECT_EQ(CountOf<TCitizen>(*game), 1);
  EXPECT_EQ(M().state, kStatePlaying);
}

// Missing player picture: no player exists; the frame step must leave the
// level-end test alone, and the menu and a new start still work.
TEST_F(LevelFailureTest, MissingPlayerPictureLeavesNoPlayerAndTheGameGoesOn) {
  dir.WriteFile("level1", Element("CITIZEN", 3.5f, 5));
  Build(1);
  ASSERT_TRUE(ClickAt(*game, kStartX, kStartY));
  ASSERT_TRUE(game->RunFrame(0.5));
  ASSERT_EQ(M().points, 2);
  Escape();  // points 3

  const std::string picture = dir.ReadFile("Image/alkash.bmp");
  dir.Remove("Image/alkash.bmp");
  ASSERT_TRUE(ClickAt(*game, kStartX, kStartY));
  ASSERT_EQ(Shown(*game, TMessageKind::Error),
            std::vector<std::string>{"Cannot open file \"" + dir.Path() +
                                     "/Image/alkash.bmp\". No such file or directory."});
  EXPECT_EQ(M().state, kStatePlaying);
  EXPECT_EQ(M().player, nullptr);
  EXPECT_EQ(M().objects->Count(), 0) << "the old world is gone and the level was not loaded";
  EXPECT_EQ(M().points, 4) << "points are not reset";
  EXPECT_EQ(game->Form().world->Count(), 0) << "the failed player left a sprite behind";

  Hold(*game, VK_UP);
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(game->RunFrame(1.0));
  EXPECT_EQ(M().points, 34);
  EXPECT_EQ(M().level, 1);
  EXPECT_TRUE(game->Form().Cadencer.Enabled());
  EXPECT_EQ(Shown(*game, TMessageKind::Error).size(), 1u) << game->MessagesUtf8();
  Hold(*game, VK_UP, false);

  Escape();
  dir.WriteFile("Image/alkash.bmp", picture);
  ASSERT_TRUE(ClickAt(*game, kStartX, kStartY));
  ASSERT_NE(M().player, nullptr);
  EXPECT_EQ(M().objects->Count(), 2);
  EXPECT_EQ(M().points, 1);
  EXPECT_EQ(Shown(*game, TMessageKind::Error).size(), 1u) << game->MessagesUtf8();
}

}  // namespace
