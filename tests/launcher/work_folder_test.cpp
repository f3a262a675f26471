// The launcher's folders, on real folders: what is copied into the
// player's working folder (as on Windows) and what is left to the player,
// the progress file, and the scratch folder of --level.
#include "work_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "shipped_data.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using launcher::CopyData;
using launcher::Failure;
using testsupport::TempDir;
using Names = std::vector<std::string>;

// A shipped data folder and a working folder beside it.
class WorkFolder : public testing::Test {
 protected:
  // The shipped Save says 4, not the 1 that MakeScratch writes, so the two can be told apart. Two
  // pictures under Image check that folders are copied whole.
  void SetUp() override {
    data.WriteFile("level1", "one");
    data.WriteFile("level2", "two");
    data.WriteFile("Save", "4\r\n");
    data.WriteFile("Image/trava.bmp", "grass");
    data.WriteFile("Image/Lantern.bmp", "lantern");
  }
  // CopyData returns the names of the top-level entries it kept as the player's; an empty list
  // means nothing was held back.
  Names Copy() { return CopyData(data.Path(), work.Path()); }

  TempDir data;
  TempDir work;
};

// On a first run, every shipped entry but Save is copied and the record is written. Neither a
// level1.copying file nor a record ending in .new is left behind.
TEST_F(WorkFolder, FirstRunCopiesEverythingButSave) {
  EXPECT_EQ(Copy(), Names{});
  EXPECT_EQ(work.ReadFile("level1"), "one");
  EXPECT_EQ(work.ReadFile("level2"), "two");
  EXPECT_EQ(work.ReadFile("Image/trava.bmp"), "grass");
  EXPECT_EQ(work.ReadFile("Image/Lantern.bmp"), "lantern");
  EXPECT_FALSE(work.Exists("Save"));
  EXPECT_TRUE(work.Exists(launcher::kCopyRecord));
  EXPECT_FALSE(work.Exists("level1.copying"));
  EXPECT_FALSE(work.Exists(std::string(launcher::kCopyRecord) + ".new"));
}

TEST_F(WorkFolder, ChangedShippedFilesReplaceOnlyUnchangedCopies) {
  Copy();
  work.WriteFile("level2", "the player's level");
  data.WriteFile("level1", "one, updated");
  data.WriteFile("level2", "two, updated");
  data.WriteFile("Image/trava.bmp", "grass, updated");
  // Only copies that still match the record are replaced. level2 was edited, so it is kept and
  // named. The second update replaces level1 again, so the record follows each new copy.
  EXPECT_EQ(Copy(), (Names{"level2"}));
  EXPECT_EQ(work.ReadFile("level1"), "one, updated");
  EXPECT_EQ(work.ReadFile("level2"), "the player's level");
  EXPECT_EQ(work.ReadFile("Image/trava.bmp"), "grass, updated");
  // And an update after that replaces the copy of the update.
  data.WriteFile("level1", "one, again");
  EXPECT_EQ(Copy(), (Names{"level2"}));
  EXPECT_EQ(work.ReadFile("level1"), "one, again");
}

// Same length, different bytes: the player's edit is caught even though the size did not change.
TEST_F(WorkFolder, SameSizeEditsAreThePlayers) {
  Copy();
  work.WriteFile("level1", "ONE");
  data.WriteFile("level1", "uno");
  EXPECT_EQ(Copy(), (Names{"level1"}));
  EXPECT_EQ(work.ReadFile("level1"), "ONE");
}

// A level1 present before the first copy stays the player's even after the shipped one changes.
// level9, which is not shipped, is neither touched nor named.
TEST_F(WorkFolder, FilesThePlayerPutThereBeforeAreKept) {
  work.WriteFile("level1", "mine");
  work.WriteFile("level9", "also mine");
  EXPECT_EQ(Copy(), (Names{"level1"}));
  EXPECT_EQ(work.ReadFile("level1"), "mine");
  EXPECT_EQ(work.ReadFile("level9"), "also mine");
  EXPECT_EQ(work.ReadFile("level2"), "two");
  // Still the player's when the shipped one changes.
  data.WriteFile("level1", "one, updated");
  EXPECT_EQ(Copy(), (Names{"level1"}));
  EXPECT_EQ(work.ReadFile("level1"), "mine");
}

// A file with the shipped bytes holds nothing of the player's: it is the
// launcher's from then on (also what a copy cut short before the record was
// written leaves behind).
TEST_F(WorkFolder, AFileWithTheShippedBytesBecomesTheLaunchers) {
  work.WriteFile("level1", "one");
  EXPECT_EQ(Copy(), Names{});
  data.WriteFile("level1", "one, updated");
  // After the update it is still not named, and it is replaced by the new bytes.
  EXPECT_EQ(Copy(), Names{});
  EXPECT_EQ(work.ReadFile("level1"), "one, updated");
}

TEST_F(WorkFolder, ThePlayersFilesAndFoldersInTheWayOfShippedOnesStay) {
  work.WriteFile("Image", "a file where the pictures go");
  fs::create_directories(work.File("level2/inside"));
  // A file where a folder is shipped and a folder where a file is shipped are both left alone and
  // named; the rest is still copied.
  EXPECT_EQ(Copy(), (Names{"Image", "level2"}));
  EXPECT_EQ(work.ReadFile("Image"), "a file where the pictures go");
  EXPECT_TRUE(fs::is_directory(work.File("level2/inside")));
  EXPECT_EQ(work.ReadFile("level1"), "one");
}

TEST_F(WorkFolder, ALinkOfThePlayersIsNeverWrittenThrough) {
  TempDir elsewhere;
  elsewhere.WriteFile("level1", "elsewhere");
  fs::create_symlink(elsewhere.File("level1"), work.File("level1"));
  // The player's link is named and kept as a link, and its target's contents are untouched.
  EXPECT_EQ(Copy(), (Names{"level1"}));
  EXPECT_TRUE(fs::is_symlink(work.File("level1")));
  EXPECT_EQ(elsewhere.ReadFile("level1"), "elsewhere");
}

TEST_F(WorkFolder, ARecordThatIsNoFileOrHasStrayLinesIsReadAsFarAsItMakesSense) {
  Copy();
  work.WriteFile(launcher::kCopyRecord,
                 "garbage\n\n nospace\nx \n" + work.ReadFile(launcher::kCopyRecord));
  data.WriteFile("level1", "one, updated");
  // Lines that make no sense are skipped, and the good lines still tie level1 to its copy, so the
  // update goes through.
  EXPECT_EQ(Copy(), Names{});
  EXPECT_EQ(work.ReadFile("level1"), "one, updated");
  // Without its record every differing copy counts as the player's.
  work.Remove(launcher::kCopyRecord);
  fs::create_directory(work.File(launcher::kCopyRecord));
  data.WriteFile("level2", "two, updated");
  // With a folder in the record's place, CopyData throws Failure and level2 is not updated.
  EXPECT_THROW(Copy(), Failure);
  EXPECT_EQ(work.ReadFile("level2"), "two");
}

TEST_F(WorkFolder, ACopyThatCannotBeMadeIsAFailureNamingTheFile) {
  // A non-empty folder at the temporary name level2.copying blocks the copy of level2.
  fs::create_directory(work.File("level2.copying"));
  fs::create_directory(work.File("level2.copying/in the way"));
  try {
    Copy();
    FAIL() << "no failure";
  } catch (const Failure& failure) {
    // The message names the shipped entry and the working folder.
    EXPECT_EQ(std::string(failure.what()), "cannot copy the shipped level2 into " + work.Path());
  }
  EXPECT_FALSE(work.Exists("level2"));
  // What was copied before it is written down: an update replaces it.
  data.WriteFile("level1", "one, updated");
  work.Remove("level2.copying");
  // With the block removed, level1 is already in the record from the failed run, so its update
  // replaces it and nothing is named.
  EXPECT_EQ(Copy(), Names{});
  EXPECT_EQ(work.ReadFile("level1"), "one, updated");
}

TEST_F(WorkFolder, KeptMessageNamesTheEntriesAndBothFolders) {
  // An empty list gives an empty message; otherwise the names follow in the order given, separated
  // by spaces.
  EXPECT_EQ(launcher::KeptMessage({}, work.Path(), data.Path()), "");
  EXPECT_EQ(launcher::KeptMessage({"Image", "level1"}, work.Path(), data.Path()),
            "kept your own Image level1 in " + work.Path() + " (the shipped ones are in " +
                data.Path() + ")");
}

TEST_F(WorkFolder, SaveIsSeededOnceAndWritable) {
  // The shipped Save is made read-only, yet the seeded copy must have owner write. A second
  // SeedSave leaves the existing Save as it is.
  fs::permissions(data.File("Save"),
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  launcher::SeedSave(data.Path(), work.Path());
  EXPECT_EQ(work.ReadFile("Save"), "4\r\n");
  EXPECT_NE(fs::status(work.File("Save")).permissions() & fs::perms::owner_write, fs::perms::none);
  work.WriteFile("Save", "2\r\n");
  launcher::SeedSave(data.Path(), work.Path());
  EXPECT_EQ(work.ReadFile("Save"), "2\r\n");
}

TEST_F(WorkFolder, ResetKeepsTheOldSaveUnderAFreeName) {
  // With no Save there is nothing to move, and the answer is empty.
  EXPECT_EQ(launcher::KeepSaveAside(work.Path(), "20261217-180000"), "");
  work.WriteFile("Save", "3\r\n");
  work.WriteFile("Save.20261217-180000", "an older one");
  // Save is renamed to "Save." plus the stamp, taking -1 because the bare stamped name is taken,
  // and the new name is returned. SeedSave then puts the shipped Save back.
  EXPECT_EQ(launcher::KeepSaveAside(work.Path(), "20261217-180000"), "Save.20261217-180000-1");
  EXPECT_FALSE(work.Exists("Save"));
  EXPECT_EQ(work.ReadFile("Save.20261217-180000-1"), "3\r\n");
  EXPECT_EQ(work.ReadFile("Save.20261217-180000"), "an older one");
  launcher::SeedSave(data.Path(), work.Path());
  EXPECT_EQ(work.ReadFile("Save"), "4\r\n");
}

TEST_F(WorkFolder, LevelArgumentsNameFilesOrShippedLevels) {
  // Digits name data/levelN with leading zeros dropped; anything else is a path used as given.
  EXPECT_EQ(launcher::FindLevelFile("2", data.Path()), fs::path(data.Path()) / "level2");
  EXPECT_EQ(launcher::FindLevelFile("02", data.Path()), fs::path(data.Path()) / "level2");
  work.WriteFile("mine", "a level");
  EXPECT_EQ(launcher::FindLevelFile(work.File("mine"), data.Path()), fs::path(work.File("mine")));
  struct {
    std::string argument;
    std::string message;
  } failures[] = {
      {"7", "there is no level 7 in " + data.Path()},
      {work.File("missing"), "cannot read the level file '" + work.File("missing") + "'"},
      {work.Path(), "cannot read the level file '" + work.Path() + "'"}};
  // A number with no shipped level, a missing file and a folder each throw Failure with their own
  // message.
  for (const auto& f : failures) {
    try {
      launcher::FindLevelFile(f.argument, data.Path());
      ADD_FAILURE() << f.argument << ": no failure";
    } catch (const Failure& failure) {
      EXPECT_EQ(std::string(failure.what()), f.message);
    }
  }
}

TEST_F(WorkFolder, ScratchHoldsTheDataTheLevelAsLevelOneAndASaveAtLevelOne) {
  TempDir temp;
  work.WriteFile("mine", "my level");
  // MakeScratch makes a new folder, starting with the prefix checked below, directly inside the
  // temp folder given.
  const fs::path scratch = launcher::MakeScratch(data.Path(), work.File("mine"), temp.Path());
  EXPECT_EQ(scratch.parent_path(), fs::path(temp.Path()));
  EXPECT_EQ(scratch.filename().string().rfind("alkash-street-level.", 0), 0u);
  // The chosen level becomes level1, the other shipped files come along, and Save is set to level
  // 1.
  EXPECT_EQ(testsupport::ReadWhole(scratch / "level1"), "my level");
  EXPECT_EQ(testsupport::ReadWhole(scratch / "level2"), "two");
  EXPECT_EQ(testsupport::ReadWhole(scratch / "Image" / "trava.bmp"), "grass");
  EXPECT_EQ(testsupport::ReadWhole(scratch / "Save"), "1\r\n");
  // The data stays as it was.
  EXPECT_EQ(data.ReadFile("level1"), "one");
  EXPECT_EQ(data.ReadFile("Save"), "4\r\n");
  // A second call makes a different folder, here with the shipped level2 as its level1.
  const fs::path second = launcher::MakeScratch(data.Path(), data.File("level2"), temp.Path());
  EXPECT_NE(second, scratch);
  EXPECT_EQ(testsupport::ReadWhole(second / "level1"), "two");
}

}  // namespace
