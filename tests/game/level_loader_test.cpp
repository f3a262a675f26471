// Level files read by the game manager: which objects each element creates,
// how its attributes land on them, what an error leaves behind, and a round
// trip through the level writer. Every level is written by the test into the
// temporary working directory of the headless game.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "game_fixture.h"
#include "platform/Classes.h"
#include "platform/Errors.h"
#include "platform/Graphics.h"
#include "platform/Streams.h"
#include "scenario.h"
#include "type_of.h"
#include "uGameManager.h"
#include "uGameObjectList.h"
#include "uGameObjects.h"
#include "uUtils.h"

using testsupport::GamePicture;
using testsupport::GameTest;
using testsupport::Rgb;

namespace {

// What a loaded object should be: its class, place, numbers and the picture
// it shows (by the picture name whose test colour it carries).
struct Expected {
  const std::type_info* kind;
  float x, y;
  int type;
  float roll;
  const char* picture;
};

// Each test starts from the menu screen that GameTest sets up, reached through Manager() and
// Form(), and builds levels into the shared object list.
class LevelLoaderTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    // Every later index and count assumes the list starts empty. If the menu ever created world
    // objects, ExpectObjects called with from = 0 would compare against the wrong items.
    ASSERT_EQ(Objects().Count(), 0) << "the menu has no world objects";
  }
  // Returned by reference, so FreeAll and Count act on the manager's live list rather than on a
  // copy.
  TGameObjectList& Objects() const { return *Manager().objects; }

  // Writes `text` as "level1" and loads it.
  void Load(const std::string& text) {
    // Every Load writes the same file name, replacing the previous level. The objects it created
    // stay behind, because loading appends to the list.
    dir.WriteFile("level1", text);
    Manager().LoadLevel("level1");
  }
  // Loads and expects the conversion (or other platform) error `message`.
  void LoadFailing(const std::string& text, const std::string& message) {
    // Catching the platform::Exception base lets both conversion and file-open errors be checked
    // here. Any other exception escapes and fails the test. Objects appended before the error stay
    // in the list.
    try {
      Load(text);
      ADD_FAILURE() << "loaded without error";
    } catch (const platform::Exception& e) {
      EXPECT_EQ(e.Message(), message);
    }
  }

  // `from` skips objects left by earlier loads in the same test. The count must match exactly, not
  // at least. For example, after a good grass and a failing grass, from = 1 checks only the second
  // one.
  void ExpectObjects(const std::vector<Expected>& expected, int from = 0) const {
    ASSERT_EQ(Objects().Count() - from, static_cast<int>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
      const Expected& e = expected[i];
      TGameObject* obj = Objects().Items(from + static_cast<int>(i));
      SCOPED_TRACE("object " + std::to_string(i));
      EXPECT_EQ(testsupport::TypeOf(*obj), *e.kind) << testsupport::TypeOf(*obj).name();
      EXPECT_FLOAT_EQ(obj->X(), e.x);
      EXPECT_FLOAT_EQ(obj->Y(), e.y);
      // Z is compared exactly, not with a float tolerance, because it must stay exactly 0.0.
      EXPECT_EQ(obj->Z(), 0.0f);
      EXPECT_EQ(obj->TypeNumber, e.type);
      EXPECT_FLOAT_EQ(obj->RollAngle(), e.roll);
      const platform::TPicture& picture = obj->Material.Texture.Picture();
      // Stops before dereferencing when the object carries no picture.
      ASSERT_TRUE(picture);
      // Only the top-left pixel is compared. Each named test picture has its own colour there, so
      // one pixel tells which picture the object shows.
      const uint8_t* p = picture->PixelAt(0, 0);
      EXPECT_EQ((Rgb{p[0], p[1], p[2]}), GamePicture(e.picture).At(0, 0))
          << "expected the picture " << e.picture;
    }
  }
};

// typeid yields objects that live for the whole program, so their addresses can sit in Expected
// values.
const std::type_info& kGrass = typeid(TGrass);
const std::type_info& kLighter = typeid(TLighter);
const std::type_info& kCitizen = typeid(TCitizen);
const std::type_info& kAsfalt = typeid(TAsfalt);

// ---------------------------------------------------------------- kinds

TEST_F(LevelLoaderTest, EveryKindInFileOrderWithItsAttributes) {
  // A level in the writer's layout: a title line, then one key per line, values with two decimals
  // and CRLF line ends. Four elements give four objects in file order.
  Load(
      "Street one\r\n"
      "<GRASS>\r\nPosX= \"0.50\"\r\nPosY= \"3.00\"\r\nType= \"0.00\"\r\nRoll= "
      "\"0.00\"\r\n</GRASS>\r\n"
      "<ASFALT>\r\nPosX= \"1.50\"\r\nPosY= \"3.00\"\r\nType= \"2.00\"\r\nRoll= "
      "\"90.00\"\r\n</ASFALT>\r\n"
      "<LIGHT>\r\nPosX= \"-2.88\"\r\nPosY= \"-11.75\"\r\nType= \"5.00\"\r\nRoll= "
      "\"-45.50\"\r\n</LIGHT>\r\n"
      "<CITIZEN>\r\nPosX= \"-4.58\"\r\nPosY= \"-4.15\"\r\nType= \"0.00\"\r\nRoll= "
      "\"0.00\"\r\n</CITIZEN>\r\n");
  // Asphalt with Type 2 shows the picture asflt2, so the type also chooses the picture.
  ExpectObjects({
      {&kGrass, 0.5f, 3.0f, 0, 0.0f, "trava"},
      {&kAsfalt, 1.5f, 3.0f, 2, 90.0f, "asflt2"},
      {&kLighter, -2.88f, -11.75f, 5, -45.5f, "Lantern"},
      {&kCitizen, -4.58f, -4.15f, 0, 0.0f, "citizen"},
  });
  // Each object is also in the scene's world group.
  for (int i = 0; i < Objects().Count(); ++i) EXPECT_EQ(Objects().Items(i)->Parent(), Form().world);
}

TEST_F(LevelLoaderTest, KindWordsAndKeysInAnyLetterCase) {
  // Tag names and keys match in any letter case. The closing tag need not match its opening one in
  // case. A key that is left out keeps the constructor's value of 0.5.
  Load(
      "<grass>posx=\"1\" POSY=\"2\"</grass>"
      "<Light>pOsX=\"3\" type=\"4\" ROLL=\"5\"</light>"
      "<cItIzEn>Posy=\"6\"</CITIZEN>"
      "<asfalt>TyPe=\"3\"</ASFALT>");
  ExpectObjects({
      {&kGrass, 1, 2, 0, 0, "trava"},
      {&kLighter, 3, 0.5f, 4, 5, "Lantern"},
      {&kCitizen, 0.5f, 6, 0, 0, "citizen"},
      {&kAsfalt, 0.5f, 0.5f, 3, 0, "asflt3"},
  });
}

TEST_F(LevelLoaderTest, ElementsWithoutAttributesKeepTheConstructorsValues) {
  Load("<GRASS></GRASS><LIGHT></LIGHT><CITIZEN></CITIZEN><ASFALT></ASFALT>");
  // These are the constructor values: position 0.5, 0.5, type 0 and roll 0. Asphalt alone starts
  // at type 1.
  ExpectObjects({
      {&kGrass, 0.5f, 0.5f, 0, 0, "trava"},
      {&kLighter, 0.5f, 0.5f, 0, 0, "Lantern"},
      {&kCitizen, 0.5f, 0.5f, 0, 0, "citizen"},
      {&kAsfalt, 0.5f, 0.5f, 1, 0, "asflt1"},  // asphalt starts as picture 1 and shows it
  });
}

TEST_F(LevelLoaderTest, OtherTagsAreSkippedWhole) {
  // Only a bare, exact kind word between the brackets creates an object. A tag with a space, an
  // attribute, no name or a longer word is skipped with its body, so even invalid numbers such as
  // "1,5" or "x" in it raise nothing.
  Load(
      "<TREE>PosX=\"1,5\"</TREE>"   // not even its numbers are looked at
      "<GRASS >PosX=\"1\"</GRASS>"  // a space inside the brackets
      "<GRASS PosX=\"2\">PosY=\"1\"</GRASS>"
      "<>PosX=\"x\"</>"
      "<GRASSES>PosX=\"1\"</GRASSES>"
      "<CITIZEN>PosX=\"7\"</TREE>");  // the closing tag is not examined
  // Only the CITIZEN survives, although it is closed by </TREE>.
  ExpectObjects({{&kCitizen, 7, 0.5f, 0, 0, "citizen"}});
}

TEST_F(LevelLoaderTest, EmptyLevelsLoadNothingAndRaiseNothing) {
  // None of these texts holds a kind tag. The title line has a '>' and quotes outside any tag, and
  // it is still ignored.
  for (const char* text :
       {"", "\r\n", "just a title line > with \"quotes\"", "<TREE></TREE>\r\n<ROCK/>"}) {
    Load(text);
    EXPECT_EQ(Objects().Count(), 0) << text;
  }
}

TEST_F(LevelLoaderTest, UnknownKeysAreSkippedButMustHoldNumbers) {
  // Width and Colour are unknown keys that are skipped. Their values are still parsed, and spaces
  // around " 7 " are accepted.
  Load("<GRASS>Width=\"3\" PosX=\"2\" Colour=\" 7 \"</GRASS>");
  ExpectObjects({{&kGrass, 2, 0.5f, 0, 0, "trava"}});
  // The grass is appended before its pairs are read. Width fails first, so PosX="2" is never
  // applied.
  LoadFailing("<GRASS>Width=\"wide\" PosX=\"2\"</GRASS>",
              "'wide' is not a valid floating point value");
  // from = 1 skips the grass from the first load and checks only the grass from the failing load,
  // still at the constructor's 0.5.
  ExpectObjects({{&kGrass, 0.5f, 0.5f, 0, 0, "trava"}}, 1);
}

TEST_F(LevelLoaderTest, RepeatedKeysApplyInTurnSoTheLastWins) {
  Load(
      "<CITIZEN>PosX=\"1\" PosY=\"2\" PosX=\"3\" Roll=\"10\" Roll=\"20\" Type=\"1\" "
      "Type=\"2\"</CITIZEN>");
  // Pairs are applied in order, so PosX ends at 3, Roll at 20 and Type at 2.
  ExpectObjects({{&kCitizen, 3, 2, 2, 20, "citizen"}});
}

TEST_F(LevelLoaderTest, TypeRoundsHalfToEven) {
  struct Case {
    const char* value;
    int type;
  };
  // Type is read as a float and rounded half to even. So 2.5 gives 2, 3.5 gives 4, -0.5 gives 0
  // and -1.5 gives -2. An exponent (2e1 gives 20) and surrounding spaces are accepted.
  const Case cases[] = {{"2.5", 2},   {"3.5", 4},  {"0.5", 0},  {"-0.5", 0},
                        {"-1.5", -2}, {"1.49", 1}, {"1.51", 2}, {"-2.5", -2},
                        {"7", 7},     {"2e1", 20}, {" 3 ", 3}};
  std::string level;
  // One grass per case in the same order, so object i answers case i.
  for (const auto& k : cases) level += std::string("<GRASS>Type=\"") + k.value + "\"</GRASS>";
  Load(level);
  ASSERT_EQ(Objects().Count(), static_cast<int>(std::size(cases)));
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(Objects().Items(static_cast<int>(i))->TypeNumber, cases[i].type) << cases[i].value;
}

TEST_F(LevelLoaderTest, AsphaltTypeNamesItsPictureAfterRounding) {
  // The picture follows the rounded type. 2.5 rounds to 2 and shows asflt2, while 2.51 rounds to 3
  // and shows asflt3.
  Load("<ASFALT>Type=\"2.5\"</ASFALT><ASFALT>Type=\"2.51\"</ASFALT>");
  ExpectObjects({{&kAsfalt, 0.5f, 0.5f, 2, 0, "asflt2"}, {&kAsfalt, 0.5f, 0.5f, 3, 0, "asflt3"}});
}

TEST_F(LevelLoaderTest, TypeOutsideTheIntegerRangeIsRefused) {
  // These values are valid floats, but outside the int range they are refused with the same
  // message a non-number gets.
  LoadFailing("<GRASS>Type=\"3e9\"</GRASS>", "'3e9' is not a valid floating point value");
  LoadFailing("<GRASS>Type=\"-3e9\"</GRASS>", "'-3e9' is not a valid floating point value");
}

// LoadLevel does not clear the list, so the second load appends a second copy after the first.
TEST_F(LevelLoaderTest, LoadingTwiceGivesEveryObjectTwice) {
  dir.WriteFile("level2", "<GRASS>PosX=\"1\"</GRASS><LIGHT>PosX=\"2\"</LIGHT>");
  Manager().LoadLevel("level2");
  Manager().LoadLevel("level2");
  ExpectObjects({
      {&kGrass, 1, 0.5f, 0, 0, "trava"},
      {&kLighter, 2, 0.5f, 0, 0, "Lantern"},
      {&kGrass, 1, 0.5f, 0, 0, "trava"},
      {&kLighter, 2, 0.5f, 0, 0, "Lantern"},
  });
}

TEST_F(LevelLoaderTest, ParseLevelReadsFromWhereTheStreamStands) {
  platform::TMemoryStream stream(std::string("<GRASS>PosX=\"1\"</GRASS><LIGHT>PosX=\"2\"</LIGHT>"));
  // 23 is the length of the GRASS element, so parsing begins at <LIGHT> and the grass is never
  // created.
  stream.SetPosition(23);
  Manager().ParseLevel(stream);
  ExpectObjects({{&kLighter, 2, 0.5f, 0, 0, "Lantern"}});
}

TEST_F(LevelLoaderTest, ParseLevelFromBeyondTheEndReadsNothingAndReturns) {
  platform::TMemoryStream stream(std::string("<GRASS></GRASS>"));
  // A position past the end reads nothing and throws nothing.
  stream.SetPosition(100);
  Manager().ParseLevel(stream);
  EXPECT_EQ(Objects().Count(), 0);
}

// ---------------------------------------------------------------- numbers

TEST_F(LevelLoaderTest, ValuesThatAreNotNumbersStopTheLoad) {
  // Refused values: a decimal comma, empty text, letters, a tab on either side (spaces are
  // allowed), two dots, a bare exponent, a lone dot, and 1e39, which is beyond float range. Depth
  // is not among the keys applied to an element, yet its value is still checked.
  const char* refused[] = {"1,5", "", "abc", "\t1", "1\t", "1.2.3", "1e", ".", "1e39"};
  for (const char* value : refused) {
    // The list is cleared per value, so each value's three failing loads should leave exactly
    // three LIGHT objects.
    Objects().FreeAll();
    for (const char* key : {"PosX", "Roll", "Depth"}) {
      LoadFailing(std::string("<LIGHT>") + key + "=\"" + value + "\"</LIGHT>",
                  std::string("'") + value + "' is not a valid floating point value");
    }
    EXPECT_EQ(Objects().Count(), 3) << "the object was appended before its pairs were read";
  }
  Objects().FreeAll();
  // Accepted forms: spaces around the number, a leading plus with a leading dot and an exponent
  // (+.5e1 is 5), and a trailing dot (5. is 5).
  Load("<LIGHT>PosX=\"  -1.25  \" PosY=\"+.5e1\" Roll=\"5.\"</LIGHT>");
  ExpectObjects({{&kLighter, -1.25f, 5, 0, 5, "Lantern"}});
}

// ---------------------------------------------------------------- errors

TEST_F(LevelLoaderTest, ErrorMidFileKeepsWhatWasReadBeforeIt) {
  // The grass completes. The citizen gets PosX 3 and then fails on PosY, so Roll is never applied
  // and the LIGHT is never created.
  LoadFailing(
      "<GRASS>PosX=\"1\" PosY=\"2\"</GRASS>"
      "<CITIZEN>PosX=\"3\" PosY=\"1,5\" Roll=\"9\"</CITIZEN>"
      "<LIGHT>PosX=\"4\"</LIGHT>",
      "'1,5' is not a valid floating point value");
  ExpectObjects({
      {&kGrass, 1, 2, 0, 0, "trava"},
      {&kCitizen, 3, 0.5f, 0, 0, "citizen"},  // PosX applied, nothing after the fault
  });
}

TEST_F(LevelLoaderTest, AsphaltWithAnErrorKeepsPictureOne) {
  // The asphalt picture is set only by AfterLoad at the end of the element. An error before that
  // leaves type 3 applied but the picture still asflt1.
  LoadFailing("<ASFALT>Type=\"3\" PosX=\"x\"</ASFALT><GRASS></GRASS>",
              "'x' is not a valid floating point value");
  ExpectObjects({{&kAsfalt, 0.5f, 0.5f, 3, 0, "asflt1"}});
}

TEST_F(LevelLoaderTest, AsphaltWithoutThePictureOfItsTypeStopsTheLoad) {
  // No asflt7 picture exists, so AfterLoad fails. Its message has its own format with a backslash
  // path, unlike the "Cannot open file" errors. The tile stays in the list with type 7, and the
  // GRASS after it is never read.
  LoadFailing("<ASFALT>Type=\"7\"</ASFALT><GRASS></GRASS>",
              "Could not open file: Image\\asflt7.bmp");
  ASSERT_EQ(Objects().Count(), 1);
  const TGameObject& tile = *Objects().Items(0);
  EXPECT_EQ(typeid(tile), kAsfalt);
  EXPECT_EQ(Objects().Items(0)->TypeNumber, 7);
}

TEST_F(LevelLoaderTest, KindWhosePictureIsMissingStopsTheLoad) {
  // Without its picture the grass cannot be built. The citizen before it loads, and the LIGHT
  // after it is never reached.
  dir.Remove("Image/trava.bmp");
  const int world = Form().world->Count();
  LoadFailing("<CITIZEN></CITIZEN><GRASS>PosX=\"1\"</GRASS><LIGHT></LIGHT>",
              "Cannot open file \"" + dir.Path() + "/Image/trava.bmp\". No such file or directory");
  ExpectObjects({{&kCitizen, 0.5f, 0.5f, 0, 0, "citizen"}});
  // Only the citizen joined the world group, so the grass was not appended anywhere.
  EXPECT_EQ(Form().world->Count(), world + 1) << "the failed grass left nothing in the world group";
}

TEST_F(LevelLoaderTest, MissingLevelNamesItsFullPath) {
  try {
    // The error names the full path under the working directory, and nothing is loaded.
    Manager().LoadLevel("level9");
    ADD_FAILURE() << "a missing level loaded";
  } catch (const platform::EFOpenError& e) {
    EXPECT_EQ(e.Message(),
              "Cannot open file \"" + dir.Path() + "/level9\". No such file or directory");
  }
  EXPECT_EQ(Objects().Count(), 0);
}

TEST_F(LevelLoaderTest, LevelFileIsClosedWhetherTheLoadSucceedsOrFails) {
  dir.WriteFile("level1", "<GRASS></GRASS>");
  dir.WriteFile("level2", "<GRASS></GRASS><GRASS>PosX=\"?\"</GRASS>");
  // The descriptor count is taken before any load. A successful load, a conversion error and a
  // failed picture open must each return to it.
  const int before = testsupport::OpenDescriptors();
  Manager().LoadLevel("level1");
  EXPECT_EQ(testsupport::OpenDescriptors(), before);
  EXPECT_THROW(Manager().LoadLevel("level2"), platform::EConvertError);
  EXPECT_EQ(testsupport::OpenDescriptors(), before);
  dir.Remove("Image/Lantern.bmp");
  dir.WriteFile("level3", "<LIGHT></LIGHT>");
  EXPECT_THROW(Manager().LoadLevel("level3"), platform::EFOpenError);
  EXPECT_EQ(testsupport::OpenDescriptors(), before);
  // Nothing holds the file: it can be replaced and read again at once.
  dir.WriteFile("level2", "<LIGHT2></LIGHT2>");
  EXPECT_NO_THROW(Manager().LoadLevel("level2"));
}

// ---------------------------------------------------------------- writer -> loader

TEST_F(LevelLoaderTest, WrittenObjectsReadBackAsTheSameKindPlaceTypeAndRoll) {
  struct Original {
    std::unique_ptr<TGameObject> object;
    float x, y, roll;
    int type;
  };
  std::vector<Original> originals;
  // Each original is owned by a unique_ptr in `originals`. AfterLoad makes the asphalt pick the
  // picture of type 3 before it is written.
  auto add = [&](TGameObject* obj, float x, float y, int type, float roll) {
    obj->SetPosition(x, y, 0);
    obj->TypeNumber = type;
    obj->SetRollAngle(roll);
    obj->AfterLoad();  // an asphalt tile takes the picture of its type
    originals.push_back({std::unique_ptr<TGameObject>(obj), x, y, roll, type});
  };
  add(new TGrass(), 1.234f, -13.5f, 0, 0.0f);
  add(new TLighter(), -2.875f, 100.006f, 5, -45.678f);
  add(new TCitizen(), 0.004f, -0.004f, -3, 359.99f);
  add(new TAsfalt(1), 5.5f, 7.0f, 3, 0.125f);
  // The cases include a large type, a negative type, and values that round to zero, to 100.01 or
  // to 360.00 at two decimals.
  add(new TGrass(), -1234.5f, 0.5f, 16777216, 1e-3f);

  platform::TStringList lines;
  for (auto& o : originals) o.object->SaveToLines(lines);
  // Each object writes six lines, as in the first test: the opening tag, four keys and the closing
  // tag.
  EXPECT_EQ(lines.Count(), 6 * static_cast<int>(originals.size()));
  Load(lines.Text());
  ASSERT_EQ(Objects().Count(), static_cast<int>(originals.size()));
  for (size_t i = 0; i < originals.size(); ++i) {
    const Original& o = originals[i];
    TGameObject* read = Objects().Items(static_cast<int>(i));
    SCOPED_TRACE("object " + std::to_string(i) + "\n" + lines.Text());
    const TGameObject& original = *o.object;
    EXPECT_EQ(testsupport::TypeOf(*read), typeid(original));
    EXPECT_EQ(read->TypeNumber, o.type);
    // Place and roll as two decimals, and not one hundredth away from the original.
    EXPECT_EQ(read->X(), StrToFloatDot(FloatToFixedText(o.x, 2)));
    EXPECT_EQ(read->Y(), StrToFloatDot(FloatToFixedText(o.y, 2)));
    EXPECT_EQ(read->RollAngle(), StrToFloatDot(FloatToFixedText(o.roll, 2)));
    EXPECT_NEAR(read->X(), o.x, 0.0051f);
    EXPECT_NEAR(read->Y(), o.y, 0.0051f);
    EXPECT_NEAR(read->RollAngle(), o.roll, 0.0051f);
    // The picture too: an asphalt tile shows the picture of its type again.
    EXPECT_EQ(read->Material.Texture.Picture(), o.object->Material.Texture.Picture());
  }
}

// The word lists the level tools suggest from are the words the loader
// takes: each kind word creates its kind in any letter case, each key is
// applied, and near misses are not.
TEST_F(LevelLoaderTest, KindWordsAndKeysAreTheLoadersOwn) {
  // This order must match kLevelKindWords; index i of one is the class for index i of the other.
  const std::type_info* classes[] = {&typeid(TGrass), &typeid(TLighter), &typeid(TCitizen),
                                     &typeid(TAsfalt)};
  ASSERT_EQ(std::size(kLevelKindWords), std::size(classes));
  for (size_t i = 0; i < std::size(kLevelKindWords); ++i) {
    const std::string word = kLevelKindWords[i];
    std::string lower = word;
    // This lowercases by offset, which holds only while every kind word is made of capital
    // letters.
    for (char& c : lower) c = static_cast<char>(c - 'A' + 'a');
    for (const std::string& tag : {word, lower}) {
      std::unique_ptr<TGameObject> object(NewLevelObject(tag));
      ASSERT_NE(object, nullptr) << tag;
      EXPECT_EQ(testsupport::TypeOf(*object), *classes[i]) << tag;
    }
    // A trailing space or a missing first letter yields no object.
    EXPECT_EQ(NewLevelObject(word + " "), nullptr);
    EXPECT_EQ(NewLevelObject(word.substr(1)), nullptr);
  }
  EXPECT_EQ(NewLevelObject(""), nullptr);

  TGrass grass;
  // Each listed key is accepted with the value "1". Near misses, longer or shorter, are rejected.
  for (const char* key : kLevelAttributeKeys) EXPECT_TRUE(grass.ApplyProperty(key, "1")) << key;
  for (const char* key : {"POS", "POSXX", "TYPES", "ROL", "X"})
    EXPECT_FALSE(grass.ApplyProperty(key, "1")) << key;
}

// The one routine through which the loader and the level checker apply an
// element: the steps it takes for each tag, in order. Only an asphalt tile
// ends with AfterLoad; a tag that names no kind takes no step at all.
TEST_F(LevelLoaderTest, ApplyLevelElementTakesTheStepsOfTheKind) {
  // Records each call that ApplyLevelElement makes on it as text in `taken`, so one string shows
  // which steps ran and in what order.
  struct Steps {
    void Make(int kind) { taken += "make " + std::string(kLevelKindWords[kind]) + ";"; }
    void Pair(const std::string& name, const std::string& value) {
      taken += " " + name + "=" + value + ";";
    }
    void AfterLoad() { taken += " after load;"; }
    std::string taken;
  };
  // `kind` is the index into kLevelKindWords that ApplyLevelElement returns, or -1 for a tag
  // naming no kind.
  const struct {
    const char* level;
    int kind;
    const char* taken;
  } cases[] = {
      {"<GRASS>PosX=\"1\" Type=\"2\"</GRASS>", 0, "make GRASS; PosX=1; Type=2;"},
      {"<light>PosY=\"3\"</light>", 1, "make LIGHT; PosY=3;"},
      {"<Citizen></Citizen>", 2, "make CITIZEN;"},
      {"<ASFALT>Type=\"2\" Roll=\"4\"</ASFALT>", 3, "make ASFALT; Type=2; Roll=4; after load;"},
      {"<asfalt></asfalt>", 3, "make ASFALT; after load;"},
      {"<TREE>PosX=\"1\"</TREE>", -1, ""},
      {"<GRASS >PosX=\"1\"</GRASS>", -1, ""},
  };
  for (const auto& c : cases) {
    platform::TMemoryStream stream{std::string(c.level)}, body;
    TTextParser parser(false);
    parser.SetStream(&stream);
    std::string tag;
    // ReadElement puts the element's name in `tag` and its contents in `body`. ApplyLevelElement
    // then reads the pairs from `body`.
    parser.ReadElement(body, tag);
    Steps steps;
    EXPECT_EQ(ApplyLevelElement(parser, body, tag, steps), c.kind) << c.level;
    EXPECT_EQ(steps.taken, c.taken) << c.level;
  }
}

}  // namespace
