// Every error box is also one line on standard error, "main: <text>" in
// UTF-8, so a player has something to paste into a bug report; the game's
// information boxes (levels, the intro, the score) are not echoed.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "scenario.h"

namespace {

using namespace scenario;
using platform::Utf8ToAnsi;
using testsupport::TempWorkDir;
using testsupport::WriteGameFiles;

struct EchoCase {
  std::string name;
  std::string save;   // the progress file's content
  std::string level;  // the level file of that level, UTF-8 (written as Windows-1251)
  bool start;         // click the start button after the splash
  size_t boxes;       // how many boxes were shown
  std::string stderrText;
};

void PrintTo(const EchoCase& c, std::ostream* out) { *out << c.name; }

class ErrorEchoTest : public testing::TestWithParam<EchoCase> {};

TEST_P(ErrorEchoTest, ErrorBoxesAndOnlyThoseReachStandardError) {
  const EchoCase& c = GetParam();
  TempWorkDir dir;
  WriteGameFiles(dir, 1);
  dir.WriteFile("Save", c.save);
  dir.WriteFile("level4", Utf8ToAnsi(c.level));

  testing::internal::CaptureStderr();
  std::string captured;
  {
    HeadlessGame game;
    if (game.Manager()) {
      PassSplash(game);
      if (c.start) ClickAt(game, kStartX, kStartY);
    }
    captured = testing::internal::GetCapturedStderr();
    EXPECT_EQ(game.backend.messages.size(), c.boxes) << game.MessagesUtf8();
    EXPECT_EQ(captured, c.stderrText) << "boxes shown: " << game.MessagesUtf8();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, ErrorEchoTest,
    testing::Values(
        EchoCase{"BadProgressFile", "x\r\n", "", false, 1, "main: Invalid numeric input.\n"},
        EchoCase{"RussianTextInABrokenLevel", "4\r\n", "<CITIZEN>PosX= \"раз\"</CITIZEN>", true, 1,
                 "main: 'раз' is not a valid floating point value.\n"},
        // Level 4 opens with its intro box: information, not echoed.
        EchoCase{"IntroBoxIsNotAnError", "4\r\n", Element("GRASS", 0.5f, 0.5f), true, 1, ""}),
    [](const testing::TestParamInfo<EchoCase>& info) { return info.param.name; });

// A text of several lines (the boxes separate lines by a carriage return)
// still makes one line: every break becomes one space.
TEST(ErrorEchoLineTest, LineBreaksBecomeSpaces) {
  TempWorkDir dir;
  WriteGameFiles(dir, 1);
  HeadlessGame game;
  ASSERT_NE(game.Manager(), nullptr) << game.MessagesUtf8();

  testing::internal::CaptureStderr();
  game.application->ShowException(
      std::runtime_error(Utf8ToAnsi("первая\rвторая\r\nтретья\tконец")));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "main: первая вторая третья конец.\n");
  ASSERT_FALSE(game.backend.messages.empty());
  EXPECT_EQ(game.backend.messages.back().utf8, "первая\rвторая\r\nтретья\tконец.")
      << "the box keeps its lines";
}

}  // namespace
