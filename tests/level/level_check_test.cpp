// The level checker on small broken levels: every message with its line and
// column, the note where the game stops loading, and the summary; then the
// program itself: exit statuses, the shipped levels, the data folder.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "LevelCheck.h"
#include "process.h"
#include "temp_dir.h"
#include "uGameManager.h"
#include "work_dir.h"

namespace {

using leveltools::TCheckResult;
using leveltools::TMessage;
using leveltools::TSeverity;
using testsupport::RunCommand;
using testsupport::TempDir;
using testsupport::TempWorkDir;
using testsupport::WriteGameFiles;

// One expected message. Line and column count from 1, and text need only be a part of the message.
struct Expected {
  int line, column;
  TSeverity severity;
  std::string text;  // a part of the message
};

// One broken level and every message the checker must give for it, in order; their number is
// checked exactly.
struct BrokenLevel {
  std::string name;
  std::string level;
  std::vector<Expected> messages;  // all of them, in order
};

// Lets gtest print a case by its name rather than by its bytes.
std::ostream& operator<<(std::ostream& out, const BrokenLevel& c) { return out << c.name; }

// All messages in the checker's own format, one per line, for failure output.
std::string Describe(const TCheckResult& result) {
  std::string out;
  for (const TMessage& m : result.messages) out += leveltools::FormatMessage("level", m) + "\n";
  return out;
}

// Short names that keep the table readable. Notes count as neither errors nor warnings.
constexpr TSeverity E = TSeverity::Error, W = TSeverity::Warning, N = TSeverity::Note;
// The Note that follows the first error at the same line and column. When objects come after it,
// the note also counts how many the game never loads.
const char kStops[] = "the game stops loading the level at this error";
const char kNoObjects[] = "the level has no objects: the game shows an empty street";

// The first error carries a Note counting the objects after it that are not loaded: in
// ClosingQuoteMissing that is the second GRASS, so 1. A value that swallows a line break names
// both lines. A level that builds no object starts with the empty-street warning at 1:1, before
// the element's own warning. Kinds and keys get a suggestion only when one is near. Bytes such as
// the tab in OddBytesShownEscaped are shown escaped.
const BrokenLevel kBrokenLevels[] = {
    {"CommaInNumber",
     "<GRASS>\nPosX= \"0,5\"\n</GRASS>\n",
     {{2, 7, E,
       "PosX: '0,5' is not a valid floating point value (numbers use '.' as the decimal point)"},
      {2, 7, N,
       std::string(kStops) +
           ": the rest of this element and the 0 objects after it are not loaded"}}},
    {"ClosingQuoteMissing",
     "<GRASS>\nPosX= \"-1.0\nPosY= \"3.0\"\n</GRASS>\n<GRASS>\n</GRASS>\n",
     {{2, 7, E,
       "PosX: '-1.0PosY= ' is not a valid floating point value (the value runs from line 2 to line "
       "3: is its closing quote missing?)"},
      {2, 7, N, "the 1 object after it are not loaded"}}},
    {"UnknownKind",
     "<TREE>\n</TREE>\n",
     {{1, 1, W, kNoObjects}, {1, 2, W, "unknown kind 'TREE': the element is skipped"}}},
    {"MisspeltKind",
     "<Asphalt>\n</Asphalt>\n<GRAS></GRAS>\n",
     {{1, 1, W, kNoObjects},
      {1, 2, W, "unknown kind 'Asphalt': the element is skipped; did you mean 'ASFALT'?"},
      {3, 2, W, "unknown kind 'GRAS': the element is skipped; did you mean 'GRASS'?"}}},
    {"UnknownKey",
     "<GRASS>\n  PoxX= \"1\"\n  Colour_= \"2\"\n</GRASS>\n",
     {{2, 3, W, "unknown attribute 'PoxX' is ignored; did you mean 'PosX'?"},
      {3, 3, W, "unknown attribute 'Colour_' is ignored"}}},
    {"UnknownKeyWithWord",
     "<LIGHT>\nColour= \"red\"\n</LIGHT>\n",
     {{2, 9, E, "Colour: 'red' is not a valid floating point value"}, {2, 9, N, kStops}}},
    {"AsphaltPictureMissing",
     "<ASFALT>\nPosX= \"1\"\nType= \"9\"\n</ASFALT>\n<ASFALT>\nType= "
     "\"9\"\n</ASFALT>\n<GRASS></GRASS>\n",
     {{3, 1, E, "ASFALT of Type 9 has no picture: Could not open file: Image\\asflt9.bmp"},
      {3, 1, N, "the 2 objects after it are not loaded"}}},
    {"TypeBeyondIntegers",
     "<ASFALT>\nType= \"1e12\"\n</ASFALT>\n",
     {{2, 7, E, "Type: '1e12' is not a valid floating point value"}, {2, 7, N, kStops}}},
    {"DigitInName",
     "<GRASS>\nPos1X= \"1\"\n</GRASS>\n",
     {{2, 1, W,
       "the attribute name is cut short at the digit '1' (names are letters and '_' only): the "
       "game reads the name 'Pos'"},
      {2, 1, W, "unknown attribute 'Pos' is ignored; did you mean 'PosX'?"}}},
    {"QuoteRightAfterName",
     "<GRASS>\nPosX\"1\" PosY= \"2\"\n</GRASS>\n",
     {{2, 1, W,
       "no '=' between 'PosX' and its value: the quote ends the name and the value starts at the "
       "next quote"},
      {2, 7, E, "PosX: ' PosY= ' is not a valid floating point value"},
      {2, 7, N, kStops}}},
    {"QuoteNeverClosed",
     "<GRASS>\nPosX= \"1\nRoll= \"2\"\nPosY= \"3\n</GRASS>\n",
     {{2, 7, E,
       "PosX: '1Roll= ' is not a valid floating point value (the value runs from line 2 to line 3"},
      {2, 7, N, kStops},
      {4, 7, W,
       "the quote opened here is never closed: the game ignores 'PosY' and the rest of the "
       "element"}}},
    {"NameWithoutValue",
     "<CITIZEN>\nPosX= \"1\" PosY\n</CITIZEN>\n",
     {{2, 11, W, "'PosY' has no quoted value: the game ignores it"}}},
    {"TextOutsideElements",
     "Level one\r\n<GRASS></GRASS> >\n",
     {{1, 1, W, "text outside elements is ignored: 'Level one'"},
      {2, 17, W, "text outside elements is ignored: '>'"}}},
    {"OpeningTagClosesElement",
     "<GRASS>\nPosX= \"1\"\n<ASFALT>\nType= \"2\"\n</ASFALT>\n",
     {{3, 1, W,
       "'<GRASS>' of line 1 is closed by the tag '<ASFALT>', not by '</GRASS>': tags do not nest, "
       "so this tag ends the element, and the tags after it pair one place off"},
      {4, 1, W, "text outside elements is ignored: 'Type= \"2\"'"},
      {5, 1, W, "'</ASFALT>' is never closed: the file ends inside the element"},
      {5, 2, W, "the closing tag '</ASFALT>' stands where an element should begin"}}},
    {"OtherClosingTag",
     "<GRASS>\n</LIGHT>\n",
     {{2, 1, W, "'<GRASS>' of line 1 is closed by '</LIGHT>', not by '</GRASS>'"}}},
    {"AttributesInsideTag",
     "<GRASS PosX=\"1\">\n</GRASS>\n",
     {{1, 1, W, kNoObjects},
      {1, 2, W,
       "the tag '<GRASS PosX=\"1\">' must hold the kind word GRASS alone (no spaces, no "
       "attributes): as written it names no kind and the element is skipped"}}},
    {"EmptyTag",
     "<></>\n",
     {{1, 1, W, kNoObjects},
      {1, 2, W, "the empty tag '<>' names no kind: the element is skipped"}}},
    {"OpeningTagCutOff",
     "<GRASS></GRASS>\n<GRA",
     {{2, 1, W,
       "the tag '<GRA' is never closed by '>': the file ends inside it, and the game ignores it"}}},
    {"ClosingTagCutOff",
     "<GRASS>\nPosX= \"1\"\n</GRA",
     {{3, 1, W, "the closing tag is never closed by '>': the file ends inside it"}}},
    {"ElementNeverClosed",
     "<LIGHT>\nPosX= \"1\"\n",
     {{1, 1, W, "'<LIGHT>' is never closed: the file ends inside the element"}}},
    {"OddBytesShownEscaped",
     "<GR\tASS\xC0>\n</GR\tASS\xC0>\n",
     {{1, 1, W, kNoObjects}, {1, 2, W, "unknown kind 'GR\\tASS\\xC0': the element is skipped"}}},
};

// The checker runs in a data folder holding the pictures of the kinds and
// of asphalt 1 to 3.
class LevelCheckTest : public testing::Test {
 protected:
  // The working folder gets the game's files before each test; the kinds' pictures are read from
  // there, as the messages with dir_.Path() show.
  LevelCheckTest() { WriteGameFiles(dir_); }
  TempWorkDir dir_;
  leveltools::TLevelWorld world_;
};

class BrokenLevelTest : public LevelCheckTest, public testing::WithParamInterface<BrokenLevel> {};

// Every message is checked at its index for line, column, severity and a part of its text. The
// totals are then compared with the errors and warnings counted from the table.
TEST_P(BrokenLevelTest, ReportsEachMistakeWhereItIs) {
  const BrokenLevel& c = GetParam();
  leveltools::TLevelChecker checker;
  const TCheckResult result = checker.Check(c.level);
  // ASSERT, so that indexing result.messages below stays in range.
  ASSERT_EQ(result.messages.size(), c.messages.size()) << Describe(result);
  int errors = 0, warnings = 0;
  for (size_t i = 0; i < c.messages.size(); ++i) {
    const Expected& want = c.messages[i];
    const TMessage& got = result.messages[i];
    EXPECT_EQ(got.line, want.line) << "message " << i << "\n" << Describe(result);
    EXPECT_EQ(got.column, want.column) << "message " << i << "\n" << Describe(result);
    EXPECT_EQ(got.severity, want.severity) << "message " << i << "\n" << Describe(result);
    EXPECT_NE(got.text.find(want.text), std::string::npos) << "message " << i << "\n"
                                                           << Describe(result);
    // The comparison adds 0 or 1.
    errors += want.severity == E;
    warnings += want.severity == W;
  }
  EXPECT_EQ(result.errors, errors);
  EXPECT_EQ(result.warnings, warnings);
}

// Each case is named by its name field, which must therefore be a valid test name.
INSTANTIATE_TEST_SUITE_P(Levels, BrokenLevelTest, testing::ValuesIn(kBrokenLevels),
                         [](const testing::TestParamInfo<BrokenLevel>& info) {
                           return info.param.name;
                         });

// The game refuses a level of more objects than it may hold before it
// loads any: the checker says so once, at the first object too many, and
// says nothing of where the game would stop, since it loads none of it.
TEST_F(LevelCheckTest, MoreObjectsThanALevelMayHoldIsAnError) {
  // The level is a GRASS with a broken PosX, a TREE that makes no object, and then objects-1 more
  // GRASS, so there are exactly objects GRASS objects.
  leveltools::TLevelChecker checker;
  struct Case {
    int64_t objects;
    bool refused;
  } cases[] = {
      {kMaxLevelObjects, false}, {kMaxLevelObjects + 1, true}, {kMaxLevelObjects + 7, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.objects) + " objects");
    // A broken value in the first element, and elements that make no object.
    std::string level = "<GRASS>PosX=\"1,5\"</GRASS>\n<TREE></TREE>\n";
    for (int64_t i = 1; i < c.objects; ++i) level += "<GRASS></GRASS>\n";
    const TCheckResult result = checker.Check(level);
    const std::string limit = "a level may hold at most " + std::to_string(kMaxLevelObjects) +
                              " objects, and the game refuses a larger one";
    int limitErrors = 0, stopNotes = 0;
    for (const TMessage& message : result.messages) {
      if (message.text.find(limit) != std::string::npos) {
        ++limitErrors;
        EXPECT_EQ(message.severity, E);
        // Line 1 holds the first object, line 2 the other tag.
        EXPECT_EQ(message.line, static_cast<int>(kMaxLevelObjects) + 2) << Describe(result);
        // With kMaxLevelObjects+7 objects, the text reads "object kMaxLevelObjects+1 of
        // kMaxLevelObjects+7" followed by the limit, both as numbers.
        EXPECT_EQ(message.text, "object " + std::to_string(kMaxLevelObjects + 1) + " of " +
                                    std::to_string(c.objects) + ": " + limit);
      }
      stopNotes += message.severity == N;
    }
    // When refused: one limit error, no stop Note, and 2 errors (the limit and the comma in PosX).
    // Within the limit, the comma error is the only error and gets its stop Note.
    EXPECT_EQ(limitErrors, c.refused ? 1 : 0) << Describe(result);
    EXPECT_EQ(stopNotes, c.refused ? 0 : 1) << Describe(result);
    EXPECT_EQ(result.errors, c.refused ? 2 : 1) << Describe(result);
  }
}

TEST_F(LevelCheckTest, WellWrittenLevelIsClean) {
  // Any letter case, any line breaks, repeated keys, spaces around numbers.
  const std::string level =
      "<grass>\r\nposx= \"1.5\"\r\nPOSY =\" -2 \"\r\nPosX=\"2.5e0\"\r\n</GRASS>\r\n<Asfalt>PosX= "
      "\"0.5\" Type= \"2.5\"</asfalt><LIGHT>\n</LIGHT>\n<CITIZEN>\nRoll= \"-90\"\n</CITIZEN>\n";
  leveltools::TLevelChecker checker;
  const TCheckResult result = checker.Check(level);
  // Letter case of kinds and keys does not matter, CR LF and LF may mix, a key may repeat, and
  // blanks inside the quotes around a number are allowed.
  EXPECT_TRUE(result.messages.empty()) << Describe(result);
  EXPECT_EQ(result.errors, 0);
  EXPECT_EQ(result.warnings, 0);
  // kinds[0] holds GRASS and kinds[3] holds ASFALT, as the count, the Y and the Type show.
  EXPECT_EQ(result.kinds[0].count, 1);
  EXPECT_FLOAT_EQ(result.kinds[0].minY, -2);
  EXPECT_EQ(result.kinds[3].types, std::set<int>{2}) << "2.5 rounds to the even 2";
  // Elements with no PosY show Y 0.50 in the summary. A kind's line ends with its Types only when
  // it has some, here ASFALT alone.
  EXPECT_EQ(
      leveltools::SummaryLines("level", result),
      (std::vector<std::string>{
          "level: GRASS: 1 object, Y -2.00 to -2.00", "level: LIGHT: 1 object, Y 0.50 to 0.50",
          "level: CITIZEN: 1 object, Y 0.50 to 0.50",
          "level: ASFALT: 1 object, Y 0.50 to 0.50, Type 2", "level: 0 errors, 0 warnings"}));
}

// The game loads an empty level without a word and shows an empty street.
TEST_F(LevelCheckTest, EmptyLevelWarnsOfNoObjects) {
  leveltools::TLevelChecker checker;
  // Empty text, a bare line break and blanks alone each give only the no-objects warning, in the
  // form name:line:column: warning: text.
  for (const std::string level : {"", "\r\n", "   "}) {
    const TCheckResult result = checker.Check(level);
    ASSERT_EQ(result.messages.size(), 1u) << Describe(result);
    EXPECT_EQ(leveltools::FormatMessage("level", result.messages[0]),
              std::string("level:1:1: warning: ") + kNoObjects);
    EXPECT_EQ(result.warnings, 1);
    EXPECT_EQ(result.errors, 0);
  }
}

// A kind whose own picture is missing fails at its first element, once.
TEST_F(LevelCheckTest, KindPictureMissingIsReportedOnce) {
  dir_.Remove("Image/trava.bmp");
  leveltools::TLevelChecker checker;
  const TCheckResult result = checker.Check(
      "<LIGHT></LIGHT>\n<GRASS>\nPoxX= \"1\"\n</GRASS>\n<GRASS>\nPosX= \"x\"\n</GRASS>\n");
  ASSERT_EQ(result.messages.size(), 4u) << Describe(result);
  EXPECT_EQ(result.messages[0].line, 2);
  EXPECT_EQ(result.messages[0].severity, E);
  EXPECT_NE(result.messages[0].text.find("GRASS cannot be built: Cannot open file \"" +
                                         dir_.Path() + "/Image/trava.bmp\""),
            std::string::npos)
      << Describe(result);
  EXPECT_EQ(result.messages[1].severity, N) << Describe(result);
  EXPECT_NE(result.messages[1].text.find("the 1 object after it"), std::string::npos)
      << Describe(result);
  // The pairs are still checked, by the rules every kind shares.
  EXPECT_NE(result.messages[2].text.find("did you mean 'PosX'"), std::string::npos)
      << Describe(result);
  EXPECT_NE(result.messages[3].text.find("PosX: 'x' is not"), std::string::npos)
      << Describe(result);
  EXPECT_EQ(result.errors, 2);
}

// One checker, several files: a picture is read once, but every file that
// uses a missing one is told so.
TEST_F(LevelCheckTest, EveryFileHearsOfItsMissingPictures) {
  // The same checker reads the same level twice. Each time, the missing citizen picture is the
  // first error, its Note comes next, and the asphalt of Type 7, whose picture the fixture does
  // not write, is the second error.
  dir_.Remove("Image/citizen.bmp");
  const std::string level = "<CITIZEN></CITIZEN>\n<ASFALT>\nType= \"7\"\n</ASFALT>\n";
  leveltools::TLevelChecker checker;
  for (int file = 1; file <= 2; ++file) {
    const TCheckResult result = checker.Check(level);
    ASSERT_EQ(result.messages.size(), 3u) << "file " << file << "\n" << Describe(result);
    EXPECT_EQ(result.errors, 2) << "file " << file << "\n" << Describe(result);
    EXPECT_NE(result.messages[0].text.find("CITIZEN cannot be built"), std::string::npos)
        << Describe(result);
    EXPECT_NE(result.messages[2].text.find("ASFALT of Type 7 has no picture"), std::string::npos)
        << Describe(result);
  }
}

// A suggestion needs a near spelling in any letter case: swapped letters, one letter extra,
// changed or missing. TREE, the empty word and the lone X get none, which comes back as an empty
// string.
TEST(NearestWordTest, NearMissesOnly) {
  const std::vector<std::string> kinds{"GRASS", "LIGHT", "CITIZEN", "ASFALT"};
  EXPECT_EQ(leveltools::NearestWord("grsas", kinds), "GRASS") << "swapped letters";
  EXPECT_EQ(leveltools::NearestWord("Citizens", kinds), "CITIZEN");
  EXPECT_EQ(leveltools::NearestWord("TREE", kinds), "");
  EXPECT_EQ(leveltools::NearestWord("", kinds), "");
  const std::vector<std::string> keys{"PosX", "PosY", "Type", "Roll"};
  EXPECT_EQ(leveltools::NearestWord("POSZ", keys), "PosX");
  EXPECT_EQ(leveltools::NearestWord("Rol", keys), "Roll");
  EXPECT_EQ(leveltools::NearestWord("X", keys), "");
}

// ---------------------------------------------------------------- the program

struct CheckRun {
  int status;
  std::string output;
};

CheckRun CheckLevel(std::vector<std::string> args) {
  // Each argument is put in single quotes for sh, and CHECK_LEVEL_BIN is a string literal joined
  // to the quotes at compile time.
  std::string command = "'" CHECK_LEVEL_BIN "'";
  for (const std::string& arg : args) command += " '" + arg + "'";
  // 2>&1 merges the checker's stderr into the output captured.
  const testsupport::CommandResult result = RunCommand({"sh", "-c", command + " 2>&1"});
  return {result.exitCode, result.output};
}

class CheckLevelProgramTest : public testing::Test {
 protected:
  CheckLevelProgramTest() {
    // data_ gets a link to the repository's pictures, while the levels go into their own folder,
    // levels_.
    std::filesystem::create_directory_symlink(ASSETS_DIR "/Image", data_.File("Image"));
  }
  // Written in binary, so line breaks reach the file exactly as given. Returns the full path to
  // pass to the checker.
  std::string Level(const std::string& name, const std::string& text) {
    std::ofstream(levels_.File(name), std::ios::binary) << text;
    return levels_.File(name);
  }
  TempDir data_, levels_;
};

TEST_F(CheckLevelProgramTest, ShippedLevelsAreClean) {
  // All four shipped levels are checked in one run under --strict, so any warning at all would
  // give status 1.
  std::vector<std::string> args{"--strict", "--data", ASSETS_DIR};
  for (int n = 1; n <= 4; ++n) args.push_back(ASSETS_DIR "/level" + std::to_string(n));
  const CheckRun run = CheckLevel(args);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output.find("error:"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("warning:"), std::string::npos) << run.output;
  for (int n = 1; n <= 4; ++n)
    EXPECT_NE(run.output.find("level" + std::to_string(n) + ": 0 errors, 0 warnings"),
              std::string::npos)
        << run.output;
}

TEST_F(CheckLevelProgramTest, ExitStatusSaysHowBad) {
  const std::string clean = Level("clean", "<GRASS>\nPosX= \"1\"\n</GRASS>\n");
  const std::string warned = Level("warned", "<TREE></TREE>\n<GRASS></GRASS>\n");
  const std::string broken = Level("broken", "<GRASS>\nPosX= \"1,5\"\n</GRASS>\n");
  struct Case {
    std::vector<std::string> args;
    // Status is 0 for a clean level, and for warnings without --strict. It is 1 for warnings under
    // --strict. It is 2 for any error, a missing file, no level at all or an unknown option. With
    // several files, the worst one decides.
    int status;
  } cases[] = {
      {{clean}, 0},
      {{"--strict", clean}, 0},
      {{warned}, 0},
      {{"--strict", warned}, 1},
      {{broken}, 2},
      {{"--strict", warned, broken}, 2},
      {{clean, levels_.File("missing")}, 2},
      {{}, 2},
      {{"--bogus", clean}, 2},
  };
  for (const Case& c : cases) {
    // --data comes first in every run, so the pictures are always found.
    std::vector<std::string> args{"--data", data_.Path()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CheckRun run = CheckLevel(args);
    std::string shown;
    for (const std::string& arg : c.args) shown += arg + " ";
    EXPECT_EQ(run.status, c.status) << shown << "\n" << run.output;
  }
}

TEST_F(CheckLevelProgramTest, MessagesNameTheFileAsGiven) {
  const std::string broken = Level("broken", "<GRASS>\nPosX= \"1,5\"\n</GRASS>\n<TREE>\n</TREE>\n");
  // Messages start with the path exactly as passed, then line and column. The summary lines carry
  // the same prefix and count the skipped TREE element.
  const CheckRun run = CheckLevel({"--data", data_.Path(), broken});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(
      run.output.find(broken + ":2:7: error: PosX: '1,5' is not a valid floating point value"),
      std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find(broken + ":4:2: warning: unknown kind 'TREE'"), std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find(broken + ": GRASS: 1 object"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find(broken + ": skipped: 1 element"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find(broken + ": 1 error, 1 warning"), std::string::npos) << run.output;
}

// Pictures are looked up in the data folder given, not where the checker runs.
TEST_F(CheckLevelProgramTest, PicturesComeFromTheDataFolder) {
  const std::string level = Level("level", "<ASFALT>\nType= \"8\"\n</ASFALT>\n");
  // Through data_, the Type 8 asphalt builds. From an empty folder, the error names asflt1.bmp
  // under the folder given. A folder that does not exist is refused as a data folder.
  EXPECT_EQ(CheckLevel({"--data", data_.Path(), level}).status, 0);
  TempDir empty;
  const CheckRun run = CheckLevel({"--data", empty.Path(), level});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.output.find("ASFALT cannot be built: Cannot open file \"" + empty.Path() +
                            "/Image/asflt1.bmp\""),
            std::string::npos)
      << run.output;
  const CheckRun missing = CheckLevel({"--data", empty.File("nowhere"), level});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.output.find("cannot use the data folder"), std::string::npos) << missing.output;
}

// Without --data the checker uses the data folder installed with it, found
// from where the program is (DATA_FROM_PROGRAM from its folder), so a tree
// works wherever it is moved; never the repository's assets, and never a
// path built into the program.
TEST_F(CheckLevelProgramTest, WithoutDataTheFolderInstalledWithTheProgramIsTheDefault) {
  namespace fs = std::filesystem;
  const std::string level = Level("level", "<GRASS></GRASS>\n");
  // A tree as the install lays it out, and a copy of the program in it.
  TempDir tree;
  // The program is copied into libexec under a fresh tree. DATA_FROM_PROGRAM is the data folder's
  // path from there, normalised so it matches the path in the messages.
  const fs::path programs = fs::path(tree.Path()) / "libexec/alkash-street";
  fs::create_directories(programs);
  fs::copy_file(CHECK_LEVEL_BIN, programs / "check-level");
  const std::string data = (programs / DATA_FROM_PROGRAM).lexically_normal().string();
  const auto run = [&](const std::string& program) {
    // Inside sh -c, $0 is the program's path and $1 the level, and exec runs the program in place
    // of the shell.
    return RunCommand({"sh", "-c", "exec \"$0\" \"$1\" 2>&1", program, level});
  };

  // Its data folder not there yet: named as the one it looked for.
  testsupport::CommandResult missing = run((programs / "check-level").string());
  EXPECT_EQ(missing.exitCode, 2) << missing.output;
  EXPECT_NE(missing.output.find("cannot use the data folder " + data + ":"), std::string::npos)
      << missing.output;
  // No trace of the repository's assets in the output shows the program did not fall back on them.
  EXPECT_EQ(missing.output.find(ASSETS_DIR), std::string::npos) << missing.output;

  // There, with the game's pictures: the level is checked against them.
  fs::create_directories(data);
  // Once the pictures are in place, the same run succeeds.
  fs::copy(ASSETS_DIR "/Image", fs::path(data) / "Image", fs::copy_options::recursive);
  testsupport::CommandResult found = run((programs / "check-level").string());
  EXPECT_EQ(found.exitCode, 0) << found.output;
  EXPECT_NE(found.output.find("GRASS: 1 object"), std::string::npos) << found.output;

  // The help names the folder the program would use.
  const testsupport::CommandResult help =
      RunCommand({"sh", "-c", "exec \"$0\" --help 2>&1", (programs / "check-level").string()});
  EXPECT_NE(help.output.find("(default: the one installed with this program, " + data + ";"),
            std::string::npos)
      << help.output;

  // The program in the build tree looks beside itself too, not at the
  // repository's assets.
  const testsupport::CommandResult built = run(CHECK_LEVEL_BIN);
  EXPECT_EQ(built.output.find(ASSETS_DIR), std::string::npos) << built.output;
}

// Only regular files are read: a named pipe would block the checker until
// someone wrote to it, a folder or a device is no level. Each is refused in
// one line, and the other files are still checked.
TEST_F(CheckLevelProgramTest, RefusesWhatIsNotARegularFile) {
  const std::string pipe = levels_.File("pipe");
  // A named pipe, a folder and /dev/null are each passed before a clean level.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::string clean = Level("clean", "<GRASS></GRASS>\n");
  struct Case {
    std::string path;
    std::string what;
  } cases[] = {{pipe, "a named pipe"}, {levels_.Path(), "a folder"}, {"/dev/null", "a device"}};
  for (const Case& c : cases) {
    testsupport::ChildProcess::Options options;
    // stdout and stderr go to separate files, and the wait is capped at 30 seconds, so a checker
    // blocked on the pipe fails the test rather than hanging it.
    options.argv = {CHECK_LEVEL_BIN, "--data", data_.Path(), c.path, clean};
    options.workingDirectory = levels_.Path();
    options.stdoutFile = levels_.File("out.txt");
    options.stderrFile = levels_.File("err.txt");
    testsupport::ChildProcess checker(options);
    ASSERT_EQ(checker.WaitForExit(std::chrono::seconds(30)), std::optional<int>(2)) << c.path;
    const std::string out = levels_.ReadFile("out.txt");
    // The refusal is the first line of stdout and names what the path is; nothing at all goes to
    // stderr.
    EXPECT_EQ(out.substr(0, out.find('\n') + 1), c.path + ": error: not a regular file (" + c.what +
                                                     "): a level is read from a file\n");
    EXPECT_NE(out.find(clean + ": 0 errors, 0 warnings"), std::string::npos) << out;
    EXPECT_EQ(levels_.ReadFile("err.txt"), "");
  }
}

// A level that makes no object loads without a word in the game, which then
// shows an empty street: the checker warns.
TEST_F(CheckLevelProgramTest, WarnsOfALevelWithoutObjects) {
  const std::string warning =
      ":1:1: warning: the level has no objects: the game shows an empty street";
  struct Case {
    std::string name, text;
    std::string counts;
  } cases[] = {
      {"empty", "", "0 errors, 1 warning"},
      {"blank", "\r\n  \n", "0 errors, 1 warning"},
      {"unknown", "<TREE></TREE>\n", "0 errors, 2 warnings"},
  };
  for (const Case& c : cases) {
    const std::string level = Level(c.name, c.text);
    const CheckRun run = CheckLevel({"--strict", "--data", data_.Path(), level});
    // Under --strict, the no-objects warning alone gives status 1. An unknown kind adds its own
    // warning, for 2 in all, and a single object clears it.
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find(level + warning), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(level + ": " + c.counts), std::string::npos) << run.output;
  }
  const CheckRun one =
      CheckLevel({"--strict", "--data", data_.Path(), Level("one", "<GRASS></GRASS>\n")});
  EXPECT_EQ(one.status, 0) << one.output;
  EXPECT_EQ(one.output.find("no objects"), std::string::npos) << one.output;
}

// The preview: a PNG of the whole level at the scale asked for, with the
// start and the end line marked.
struct Png {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  // Pixels are packed 3 bytes each, rows from the top with no padding; At returns them as
  // 0xRRGGBB.
  uint32_t At(int x, int y) const {
    const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  }
};

Png ReadPng(const std::string& path) {
  // libpng's simplified reader. A file that cannot be opened leaves width 0, and a failed read
  // returns an empty Png, so the ASSERTs on size catch both.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  Png png;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return png;
  image.format = PNG_FORMAT_RGB;
  png.width = static_cast<int>(image.width);
  png.height = static_cast<int>(image.height);
  png.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, png.rgb.data(), 0, nullptr)) return {};
  return png;
}

TEST_F(CheckLevelProgramTest, PreviewDrawsTheWholeLevel) {
  // A grass tile left of the start and a lantern far up the street.
  const std::string level =
      Level("level",
            "<GRASS>\nPosX= \"-2.50\"\nPosY= \"-10.00\"\n</GRASS>\n<LIGHT>\nPosX= \"1.00\"\nPosY= "
            "\"20.00\"\n</LIGHT>\n");
  const std::string out = levels_.File("preview.png");
  const CheckRun run =
      CheckLevel({"--data", data_.Path(), "--preview", out, "--scale", "16", level});
  ASSERT_EQ(run.status, 0) << run.output;
  // At 16 pixels a unit, X from -3 to 2 is 5 units, or 80 pixels, and Y from -10.5 to 21.25 is
  // 31.75 units, or 508 pixels.
  EXPECT_NE(run.output.find(": 80 x 508 pixels, X -3.00 to 2.00, Y -10.50 to 21.25"),
            std::string::npos)
      << run.output;
  const Png png = ReadPng(out);
  ASSERT_EQ(png.width, 80);    // X -3 (the grass) to 2 (the lantern), 16 pixels a unit
  ASSERT_EQ(png.height, 508);  // Y -10.5 (the start) to 21.25 (the lantern's top)
  // Level position to pixel: x is shifted by 3, and y is measured down from the top at 21.25. For
  // example, at(0.5, -10) reads pixel (56, 500).
  auto at = [&](double x, double y) {
    return png.At(static_cast<int>((x + 3) * 16), static_cast<int>((21.25 - y) * 16));
  };
  const uint32_t grass = at(-2.5, -10);
  // Green means the middle byte is larger than both the red and the blue byte.
  EXPECT_GT(grass >> 8 & 255, grass >> 16 & 255) << std::hex << grass << ": grass is green";
  EXPECT_GT(grass >> 8 & 255, grass & 255) << std::hex << grass << ": grass is green";
  // The start, the end line and the background each have one exact colour.
  EXPECT_EQ(at(0.5, -10), 0xFF00FFu) << "start";
  EXPECT_EQ(at(-2.9, 7), 0xFF0000u) << "end line";
  EXPECT_EQ(at(-2.5, 0), 0xF0F0F0u) << "background";
}

TEST_F(CheckLevelProgramTest, PreviewNeedsOneLevelAndAWritablePlace) {
  const std::string level = Level("level", "<GRASS></GRASS>\n");
  // A preview needs exactly one level: giving two ends in status 2.
  EXPECT_EQ(
      CheckLevel({"--data", data_.Path(), "--preview", levels_.File("a.png"), level, level}).status,
      2);
  const CheckRun unwritable =
      CheckLevel({"--data", data_.Path(), "--preview", levels_.File("no/such/folder.png"), level});
  EXPECT_EQ(unwritable.status, 2);
  EXPECT_NE(unwritable.output.find("error: no preview: cannot write"), std::string::npos)
      << unwritable.output;
  const CheckRun huge =
      CheckLevel({"--data", data_.Path(), "--preview", levels_.File("b.png"), "--scale", "1000",
                  Level("far", "<GRASS>\nPosY= \"1000\"\n</GRASS>\n")});
  // 1000 pixels a unit over a level 1000 units high is too large an image, so it is refused with a
  // hint to lower --scale.
  EXPECT_EQ(huge.status, 2);
  EXPECT_NE(huge.output.find("choose a smaller --scale"), std::string::npos) << huge.output;
}

}  // namespace
