// The shipped data linked into the player's folder, as on Linux, on real
// folders: which links are the launcher's, what the record says, and that
// nothing is written through a link.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "shipped_data.h"
#include "temp_dir.h"
#include "work_folder.h"

namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;
using testsupport::TempDir;

class LinkedData : public testing::Test {
 protected:
  void SetUp() override {
    data.WriteFile("level1", "one");
    data.WriteFile("level2", "two");
    data.WriteFile("Save", "1\r\n");
    data.WriteFile("Image/trava.bmp", "grass");
    data.WriteFile(".hidden", "not the game's");
  }
  Names Link() { return launcher::LinkData(data.Path(), work.Path()); }
  fs::path Target(const std::string& name) { return fs::read_symlink(work.File(name)); }

  TempDir data;
  TempDir work;
};

TEST_F(LinkedData, FirstRunLinksEveryShippedEntryButSaveAndRecordsTheFolderFirst) {
  EXPECT_EQ(Link(), Names{});
  EXPECT_EQ(Target("level1"), fs::path(data.File("level1")));
  EXPECT_EQ(Target("Image"), fs::path(data.File("Image")));
  EXPECT_FALSE(work.Exists("Save"));
  EXPECT_FALSE(work.Exists(".hidden"));
  EXPECT_EQ(work.ReadFile(launcher::kLinkRecord), data.Path() + "\n");
  // Once: a second run adds nothing.
  EXPECT_EQ(Link(), Names{});
  EXPECT_EQ(work.ReadFile(launcher::kLinkRecord), data.Path() + "\n");
}

// To the letter: a link into another folder is the launcher's only when
// that folder is in the record, whatever its name says.
TEST_F(LinkedData, OnlyLinksIntoRecordedFoldersAreRelinked) {
  work.WriteFile(launcher::kLinkRecord, "/opt/old/share/alkash-street\n");
  fs::create_symlink("/opt/old/share/alkash-street/level1", work.File("level1"));
  fs::create_symlink("/opt/other/share/alkash-street/level2", work.File("level2"));
  fs::create_symlink("/opt/old/share/alkash-street/Image/", work.File("Image"));
  EXPECT_EQ(Link(), (Names{"Image", "level2"}));
  EXPECT_EQ(Target("level1"), fs::path(data.File("level1")));
  EXPECT_EQ(Target("level2"), fs::path("/opt/other/share/alkash-street/level2"));
  EXPECT_EQ(Target("Image"), fs::path("/opt/old/share/alkash-street/Image/"));
  EXPECT_EQ(work.ReadFile(launcher::kLinkRecord),
            "/opt/old/share/alkash-street\n" + data.Path() + "\n");
}

// A link of the launcher's to a folder is replaced, never written through,
// and a record that is a link is never written through either.
TEST_F(LinkedData, NothingIsWrittenThroughALink) {
  TempDir old;
  old.WriteFile("Image/old.bmp", "old");
  old.WriteFile("record", old.Path() + "\n");
  fs::create_symlink(old.File("record"), work.File(launcher::kLinkRecord));
  fs::create_symlink(old.File("Image"), work.File("Image"));
  EXPECT_EQ(Link(), Names{});
  EXPECT_EQ(Target("Image"), fs::path(data.File("Image")));
  EXPECT_EQ(old.ReadFile("record"), old.Path() + "\n");
  EXPECT_EQ(testsupport::EntriesIn(old.File("Image")), Names{"old.bmp"});
  EXPECT_EQ(testsupport::EntriesIn(data.File("Image")), Names{"trava.bmp"});
  for (const std::string& name : testsupport::EntriesIn(work.Path()))
    EXPECT_EQ(name.find(".relink-"), std::string::npos) << "left behind: " << name;
}

TEST_F(LinkedData, ThePlayersFilesFoldersAndDanglingLinksStay) {
  work.WriteFile("level1", "mine");
  work.WriteFile("Image/mine.bmp", "mine");
  fs::create_symlink("/gone/level2", work.File("level2"));
  EXPECT_EQ(Link(), (Names{"Image", "level1", "level2"}));
  EXPECT_EQ(work.ReadFile("level1"), "mine");
  EXPECT_EQ(testsupport::EntriesIn(work.File("Image")), Names{"mine.bmp"});
  EXPECT_EQ(Target("level2"), fs::path("/gone/level2"));
  EXPECT_EQ(launcher::KeptMessage(Link(), work.Path(), data.Path()),
            "kept your own Image level1 level2 in " + work.Path() + " (the shipped ones are in " +
                data.Path() + ")");
}

}  // namespace
