// The tag text parser: elements cut out of a byte stream, and name/value
// pairs cut out of an element's text, byte for byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "case_names.h"
#include "level_text_reference.h"
#include "platform/Errors.h"
#include "platform/Streams.h"
#include "temp_dir.h"
#include "uTextParser.h"

using platform::TMemoryStream;

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Collects each reported name/value pair in the order the parser reports it. Tests bind
// OnAttribute to Add, so the vector is the complete report of one or more splits.
struct Recorder {
  // emplace_back keeps every report, duplicates included, which is how "the same name twice is
  // reported twice" can be seen.
  void Add(const std::string& name, const std::string& value) { pairs.emplace_back(name, value); }
  Pairs pairs;
};

// One element as ReadAll records it: the tag name and the text left in Body. The defaulted == lets
// EXPECT_EQ compare whole vectors of elements.
struct Element {
  std::string tag;
  std::string body;
  friend bool operator==(const Element&, const Element&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Element& e) {
    // PrintToString escapes CR, LF, zero and high bytes, so a failing case shows which byte
    // differs instead of printing raw control characters.
    return os << "<" << ::testing::PrintToString(e.tag) << "> " << ::testing::PrintToString(e.body);
  }
};

// Reads elements the way the level loader does: at least once, then until
// the stream is at its end.
std::vector<Element> ReadAll(const std::string& bytes) {
  // The parser is built with false, so it leaves this stack stream alone on destruction;
  // OwnsStreamDecidesWhoFreesTheStream shows that true makes it free the stream.
  TMemoryStream stream(bytes);
  TTextParser parser(false);
  parser.SetStream(&stream);
  // One Body buffer is reused for every element; ReadElement empties it each time, so DataString
  // holds only the current element's text.
  TMemoryStream body;
  std::vector<Element> elements;
  std::string tag;
  // A do-while, so even an empty stream yields one element, {"", ""}, as the "empty stream" and
  // "bytes without a tag" cases expect.
  do {
    parser.ReadElement(body, tag);
    // Checked after every element, so each table case also checks where ReadElement leaves Body's
    // position.
    EXPECT_EQ(body.Position(), body.Size()) << "Body's position is left at its end";
    elements.push_back({tag, body.DataString()});
  } while (!parser.EndOfStream() && elements.size() < 100);
  return elements;
}

// Feeds the text straight in as Body without any SetStream, so only ParseAttributes and the
// handler are exercised.
Pairs Split(const std::string& text) {
  TTextParser parser(false);
  Recorder recorder;
  // OnAttribute is bound as an object and member pair; the parser calls recorder.Add once per
  // complete pair.
  parser.OnAttribute = {&recorder, &Recorder::Add};
  TMemoryStream body(text);
  parser.ParseAttributes(body);
  return recorder.pairs;
}

// One ReadElement case: the bytes of a whole stream and every element ReadAll should cut from
// them, in order.
struct ElementCase {
  const char* what;
  std::string bytes;
  std::vector<Element> elements;
};

// Zero bytes must survive the literal, so build those strings with a size.
std::string Bytes(const char* text, size_t size) { return std::string(text, size); }

// Trace of the nesting case: "<LEVEL>" opens, its text ends at the '<' of "<GRASS>", which is used
// up as the closing tag because a closing tag's content is never read. "a" lies between elements
// and is skipped. "</GRASS>" then opens an element named "/GRASS" whose empty text ends at
// "<LIGHT>", and likewise "/LIGHT" ends at "</LEVEL>".
const ElementCase kElementCases[] = {
    {"worked example: both CR become spaces, both LF vanish",
     "<GRASS>\r\nPosX= \"1.50\"\r\n</GRASS>",
     {{"GRASS", " PosX= \"1.50\" "}}},
    {"empty stream: one empty element", "", {{"", ""}}},
    {"bytes without a tag are all consumed", "title > \"x\"\r\n>>", {{"", ""}}},
    {"bytes between elements are ignored",
     "level one\r\n<A>x</A> remark >> \"q\" <B>y</B>",
     {{"A", "x"}, {"B", "y"}}},
    {"trailing bytes after the last element give one more empty element",
     "<A>x</A>\r\n",
     {{"A", "x"}, {"", ""}}},
    {"tag name keeps its case and its trailing space", "<grass >t</grass>", {{"grass ", "t"}}},
    {"pairs in the opening tag are part of the name",
     "<GRASS PosX=\"1\">t</GRASS>",
     {{"GRASS PosX=\"1\"", "t"}}},
    {"line breaks inside a tag name are kept", "<GR\r\nASS>x</x>", {{"GR\r\nASS", "x"}}},
    {"empty text", "<GRASS></GRASS>", {{"GRASS", ""}}},
    {"empty tag name", "<>x</>", {{"", "x"}}},
    {"CR alone, LF alone and CR LF", "<T>a\rb\nc\r\nd\n\re</T>", {{"T", "a bc d e"}}},
    {"zero bytes dropped in name and text", Bytes("<G\0R>a\0b</\0x>", 13), {{"GR", "ab"}}},
    {"'>' and quotes in the text are ordinary bytes", "<T>a>b\"c\"></T>", {{"T", "a>b\"c\">"}}},
    {"non-ASCII bytes pass unchanged", "<\xC3\xE0>\xFF\x80</x>", {{"\xC3\xE0", "\xFF\x80"}}},
    {"any tag closes: an empty one", "<A>x<>y</A>", {{"A", "x"}, {"/A", ""}}},
    {"a '<' inside a value ends the element there",
     "<T>PosX=\"1<2\">rest</T>",
     {{"T", "PosX=\"1"}, {"/T", ""}}},
    {"nesting is not supported: pairing shifts by one",
     "<LEVEL><GRASS>a</GRASS><LIGHT>b</LIGHT></LEVEL>",
     {{"LEVEL", ""}, {"/GRASS", ""}, {"/LIGHT", ""}}},
    {"the closing tag's content is never looked at",
     "<A>1</B><C>2</GRASS PosX=\"9\">",
     {{"A", "1"}, {"C", "2"}}},
    {"stream ending in the text: the text read so far", "<A>abc", {{"A", "abc"}}},
    {"stream ending in the closing tag: the element counts", "<A>abc</A", {{"A", "abc"}}},
    {"stream ending in an opening tag: no element", "<A>x</A><GRA", {{"A", "x"}, {"", ""}}},
    {"stream ending right after '<'", "<", {{"", ""}}},
    {"stream ending right after the opening tag", "<A>", {{"A", ""}}},
};

// Runs every kElementCases entry through ReadAll; `what` is streamed into the failure message.
class ReadElementTable : public ::testing::TestWithParam<ElementCase> {};

TEST_P(ReadElementTable, GivesTheExpectedElements) {
  const ElementCase& k = GetParam();
  EXPECT_EQ(ReadAll(k.bytes), k.elements) << k.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadElementTable, ::testing::ValuesIn(kElementCases),
                         testsupport::NameFromWhat());

// One ParseAttributes case: an element's text and the pairs its split should report, in order.
struct PairCase {
  const char* what;
  std::string text;
  Pairs pairs;
};

// Trace of "a quote right after a name": the name PosX ends at the first quote, which is used up
// as its end byte. The next quote, after the 1, opens the value, and the value runs to the quote
// after "PosY=", giving " PosY=". The leftover 2 and quote make no pair. By the same rule, in
// "Pos2X" the digit is Pos's end byte and "X=" is skipped up to the quote.
const PairCase kPairCases[] = {
    {"worked example", " PosX= \"1.50\" ", {{"PosX", "1.50"}}},
    {"no space around '='", "PosX=\"1\"", {{"PosX", "1"}}},
    {"space before '='", "PosX =\"1\"", {{"PosX", "1"}}},
    {"spaces on both sides", "PosX = \"1\"", {{"PosX", "1"}}},
    {"several pairs in order",
     "PosX= \"1\" PosY= \"2\" Type= \"3\" Roll= \"4\"",
     {{"PosX", "1"}, {"PosY", "2"}, {"Type", "3"}, {"Roll", "4"}}},
    {"names keep their case", "posX=\"1\"", {{"posX", "1"}}},
    {"underscores are name characters", "_a_B=\"x\"", {{"_a_B", "x"}}},
    {"a digit ends a name", "Pos2X=\"5\"", {{"Pos", "5"}}},
    {"digits, quotes-free junk and '=' are skipped before a name",
     "123 = ;; PosX=\"1\"",
     {{"PosX", "1"}}},
    {"a non-ASCII byte ends a name", "Pos\xC0X=\"1\"", {{"Pos", "1"}}},
    {"letters between name and value are skipped", "PosX junk here \"7\"", {{"PosX", "7"}}},
    {"a quote right after a name is used up and shifts the pairing",
     "PosX\"1\" PosY=\"2\"",
     {{"PosX", " PosY="}}},
    {"two quotes in a row: empty value", "Type=\"\"", {{"Type", ""}}},
    {"the same name twice is reported twice", "a=\"1\" a=\"2\"", {{"a", "1"}, {"a", "2"}}},
    {"'>' inside a value", "PosX=\">\"", {{"PosX", ">"}}},
    {"spaces inside a value are kept", "PosX=\"  1.5 \"", {{"PosX", "  1.5 "}}},
    {"empty text", "", {}},
    {"a name that runs to the end", "PosX", {}},
    {"a name and its end byte only", "PosX=", {}},
    {"a value that never opens", "PosX= 1.5", {}},
    {"a value without its closing quote is not reported", "PosX=\"1\" PosY=\"2", {{"PosX", "1"}}},
};

// Runs every kPairCases entry through Split.
class ParseAttributesTable : public ::testing::TestWithParam<PairCase> {};

TEST_P(ParseAttributesTable, ReportsTheExpectedPairs) {
  const PairCase& k = GetParam();
  EXPECT_EQ(Split(k.text), k.pairs) << k.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, ParseAttributesTable, ::testing::ValuesIn(kPairCases),
                         testsupport::NameFromWhat());

// Line break styles give the same pairs, and a line break inside a value
// becomes a space (CR) or vanishes (LF).
TEST(TextParser, LineBreakStylesGiveTheSamePairs) {
  // The empty style joins the lines: the text becomes `PosX= "1"PosY="2"`, and PosY still starts a
  // new name right after the closing quote.
  const std::string styles[] = {"\r\n", "\n", "", "\r"};
  for (const auto& br : styles) {
    TMemoryStream stream("<A>" + br + "PosX= \"1\"" + br + "PosY=\"2\"" + br + "</A>");
    TTextParser parser(false);
    parser.SetStream(&stream);
    TMemoryStream body;
    std::string tag;
    parser.ReadElement(body, tag);
    Recorder recorder;
    // The handler is set after ReadElement; only ParseAttributes calls it.
    parser.OnAttribute = {&recorder, &Recorder::Add};
    parser.ParseAttributes(body);
    EXPECT_EQ(recorder.pairs, (Pairs{{"PosX", "1"}, {"PosY", "2"}}))
        << ::testing::PrintToString(br);
  }
  // ReadElement has already turned CR into a space and dropped LF by the time the split runs, so
  // "1\r\n2" reaches the handler as "1 2" and "3\n4" as "34".
  TMemoryStream stream(std::string("<A>v=\"1\r\n2\" w=\"3\n4\"</A>"));
  TTextParser parser(false);
  parser.SetStream(&stream);
  TMemoryStream body;
  std::string tag;
  parser.ReadElement(body, tag);
  Recorder recorder;
  parser.OnAttribute = {&recorder, &Recorder::Add};
  parser.ParseAttributes(body);
  EXPECT_EQ(recorder.pairs, (Pairs{{"v", "1 2"}, {"w", "34"}}));
}

// The tag starts as "left over" and the first body is longer than "x". The later checks thus show
// that ReadElement replaces the name and truncates the buffer instead of appending to or
// overwriting them in place.
TEST(TextParser, ReadElementEmptiesTheBufferAndTheName) {
  TMemoryStream stream(std::string("<LONGNAME>long text here</LONGNAME><B>x</B>"));
  TTextParser parser(false);
  parser.SetStream(&stream);
  TMemoryStream body;
  std::string tag = "left over";
  parser.ReadElement(body, tag);
  EXPECT_EQ(tag, "LONGNAME");
  parser.ReadElement(body, tag);
  EXPECT_EQ(tag, "B");
  EXPECT_EQ(body.DataString(), "x");
  // The closing tag of B is the stream's last byte, so the stream is at its end right after B.
  EXPECT_TRUE(parser.EndOfStream());
  // Reading once more at the end gives an empty tag and an empty Body positioned at 0.
  parser.ReadElement(body, tag);
  EXPECT_EQ(tag, "");
  EXPECT_EQ(body.Size(), 0);
  EXPECT_EQ(body.Position(), 0);
}

// 8 is the length of "<A>x</A>". However far the parser reads ahead, the stream must be left right
// after the closing '>', so that "rest" is still there for the next read.
TEST(TextParser, ElementEndsRightAfterItsClosingTag) {
  TMemoryStream stream(std::string("<A>x</A>rest"));
  TTextParser parser(false);
  parser.SetStream(&stream);
  TMemoryStream body;
  std::string tag;
  parser.ReadElement(body, tag);
  EXPECT_EQ(stream.Position(), 8);
  EXPECT_FALSE(parser.EndOfStream());
}

// second is set to 8, where "<D>" starts, so only D can be read from it. first stays at 8, right
// after A, so returning to it yields B.
TEST(TextParser, SetStreamStartsAtTheCurrentPositionAndRewindsNothing) {
  TMemoryStream first(std::string("<A>1</A><B>2</B>"));
  TMemoryStream second(std::string("<C>3</C><D>4</D>"));
  second.SetPosition(8);
  TTextParser parser(false);
  parser.SetStream(&first);
  TMemoryStream body;
  std::string tag;
  parser.ReadElement(body, tag);
  EXPECT_EQ(tag, "A");
  parser.SetStream(&second);
  EXPECT_EQ(first.Position(), 8) << "the previous stream is not rewound";
  parser.ReadElement(body, tag);
  EXPECT_EQ(tag, "D") << "reading starts where the new stream stands";
  EXPECT_TRUE(parser.EndOfStream());
  parser.SetStream(&first);
  parser.ReadElement(body, tag);
  EXPECT_EQ(tag, "B");
}

// EndOfStream holds whenever the position is at or past Size, including an empty stream at 0.
TEST(TextParser, EndOfStreamComparesPositionWithSize) {
  TMemoryStream stream(std::string("<A>1</A>"));
  TTextParser parser(false);
  parser.SetStream(&stream);
  EXPECT_FALSE(parser.EndOfStream());
  stream.Seek(0, platform::soEnd);
  EXPECT_TRUE(parser.EndOfStream());
  stream.Seek(3, platform::soEnd);  // beyond the end: nothing left either
  EXPECT_TRUE(parser.EndOfStream());
  TMemoryStream empty;
  parser.SetStream(&empty);
  EXPECT_TRUE(parser.EndOfStream());
}

// Watched flags its own destruction, which works only because TMemoryStream's destructor is
// overridable. With true, the parser's destruction frees the heap stream; with false, kept
// outlives the parser untouched.
TEST(TextParser, OwnsStreamDecidesWhoFreesTheStream) {
  struct Watched : TMemoryStream {
    explicit Watched(bool* freed) : freed_(freed) {}
    ~Watched() override { *freed_ = true; }
    bool* freed_;
  };
  bool freed = false;
  {
    TTextParser parser(true);
    parser.SetStream(new Watched(&freed));
  }
  EXPECT_TRUE(freed);
  freed = false;
  Watched kept(&freed);
  {
    TTextParser parser(false);
    parser.SetStream(&kept);
  }
  EXPECT_FALSE(freed);
}

// Body is positioned at its end, yet both calls report both pairs. ParseAttributes restarts from
// the first byte each time and carries nothing from one call to the next.
TEST(TextParser, ParseAttributesStartsAtTheBeginningEveryTime) {
  TTextParser parser(false);
  Recorder recorder;
  parser.OnAttribute = {&recorder, &Recorder::Add};
  TMemoryStream body(std::string("a=\"1\" b=\"2\""));
  body.Seek(0, platform::soEnd);
  parser.ParseAttributes(body);
  parser.ParseAttributes(body);
  EXPECT_EQ(recorder.pairs, (Pairs{{"a", "1"}, {"b", "2"}, {"a", "1"}, {"b", "2"}}));
}

// Each ParseAttributes call uses whatever handler OnAttribute holds at that moment, so first sees
// only p and second only q.
TEST(TextParser, HandlerMayChangeBetweenElements) {
  TMemoryStream stream(std::string("<A>p=\"1\"</A><B>q=\"2\"</B>"));
  TTextParser parser(false);
  parser.SetStream(&stream);
  TMemoryStream body;
  std::string tag;
  Recorder first, second;
  parser.ReadElement(body, tag);
  parser.OnAttribute = {&first, &Recorder::Add};
  parser.ParseAttributes(body);
  parser.ReadElement(body, tag);
  parser.OnAttribute = {&second, &Recorder::Add};
  parser.ParseAttributes(body);
  EXPECT_EQ(first.pairs, (Pairs{{"p", "1"}}));
  EXPECT_EQ(second.pairs, (Pairs{{"q", "2"}}));
}

// The handler's exception leaves ParseAttributes with its type and text unchanged. seen stops at
// b, so c is never reported.
TEST(TextParser, HandlerErrorPassesThroughAndStopsTheSplit) {
  struct Refuser {
    void Add(const std::string& name, const std::string& value) {
      seen.push_back(name);
      if (value == "bad")
        throw platform::EConvertError("'bad' is not a valid floating point value");
    }
    std::vector<std::string> seen;
  } refuser;
  TTextParser parser(false);
  parser.OnAttribute = {&refuser, &Refuser::Add};
  TMemoryStream body(std::string("a=\"1\" b=\"bad\" c=\"3\""));
  try {
    parser.ParseAttributes(body);
    ADD_FAILURE() << "no error";
  } catch (const platform::EConvertError& e) {
    EXPECT_STREQ(e.what(), "'bad' is not a valid floating point value");
  }
  EXPECT_EQ(refuser.seen, (std::vector<std::string>{"a", "b"}));
}

// The parser reads many bytes at a time where its window allows; whatever
// it does, it must agree byte for byte with the rules read one byte at a
// time: the same tags, texts and pairs, and the stream left at the same
// place after every element.

// Bytes drawn mostly from those with a meaning of their own, so that every
// rule meets every other one.
class ByteSoup {
 public:
  // The same seed always gives the same bytes, so a failure names a seed that reproduces it.
  explicit ByteSoup(uint32_t seed) : state_(seed) {}
  // The multiply and add wrap modulo 2^32 because the state is uint32_t, which is defined for
  // unsigned types.
  uint32_t Next() { return state_ = state_ * 1664525u + 1013904223u; }
  std::string Bytes(size_t size) {
    // sizeof minus 1 drops only the literal's terminating zero. The zero written inside the
    // literal stays a drawable byte, which strlen would have cut off along with everything after
    // it.
    static const char kAlphabet[] = "<<>>\"\"\r\n\r\n\0_=  PosXYtype019.-\xC0\xFF";
    std::string out(size, ' ');
    // Bits are taken from the upper half of the state, shifted down by 16, before the modulo.
    for (auto& c : out) c = kAlphabet[(Next() >> 16) % (sizeof kAlphabet - 1)];
    return out;
  }
  // Level text as the game's writer lays it out, each element's lines now
  // and then broken by one of the format's special bytes.
  std::string Level(size_t elements) {
    // Includes a lower-case kind and a one-letter one, so names of other cases and lengths are
    // met.
    static const char* const kKinds[] = {"GRASS", "ASFALT", "LIGHT", "CITIZEN", "grass", "X"};
    static const char kSpecial[] = "<>\"\r\n\0= a_9";
    std::string out;
    for (size_t i = 0; i < elements; ++i) {
      // The modulo of 6 matches the six kinds.
      const std::string kind = kKinds[(Next() >> 16) % 6];
      std::string element = "<" + kind + ">\r\n";
      // Four lines per element, each a key and a quoted number with ".50" appended. Next() % 4000
      // - 2000 spans -2000 to 1999, so 0 gives "-2000.50".
      for (const char* key : {"PosX= \"", "PosY= \"", "Type= \"", "Roll= \""})
        element +=
            std::string(key) + std::to_string(static_cast<int>(Next() % 4000) - 2000) + ".50\"\r\n";
      element += "</" + kind + ">\r\n";
      // About one element in four gets one byte replaced by a special byte, anywhere: in a tag
      // name, a quote, a line break or a digit.
      if (Next() % 4 == 0)
        element[(Next() >> 8) % element.size()] = kSpecial[(Next() >> 16) % (sizeof kSpecial - 1)];
      // About one element in sixteen is followed by up to 299 'z' bytes, which lie between
      // elements and must be skipped.
      if (Next() % 16 == 0)
        element += std::string((Next() >> 8) % 300, 'z');  // a long stretch between elements
      out += element;
    }
    return out;
  }

 private:
  uint32_t state_;
};

// Shows one record for a failure message, or "(none)" when that reading ended before index `at`.
std::string Show(const std::vector<testsupport::ReadElementRecord>& records, size_t at) {
  if (at >= records.size()) return "(none)";
  const auto& r = records[at];
  std::string pairs;
  for (const auto& [name, value] : r.pairs)
    pairs += ::testing::PrintToString(name) + "=" + ::testing::PrintToString(value) + " ";
  std::string shown = "tag ";
  shown += ::testing::PrintToString(r.tag);
  shown += " text " + ::testing::PrintToString(r.text) + " pairs " + pairs + "at " +
           std::to_string(r.position);
  return shown;
}

// Compares the two readings of `bytes` through streams made by `open`, and
// names the first element where they part.
template <class Open>
void ExpectSameReading(const std::string& bytes, Open open, const std::string& what) {
  // Each reading gets a fresh stream from open, since reading consumes it; the rules' reading is
  // taken once and compared with both parser readings.
  auto reference = open(bytes);
  const auto expected = testsupport::ReadWithReference(*reference, 1 << 20);
  for (const auto by : {testsupport::PairsBy::OnAttribute, testsupport::PairsBy::Routine}) {
    auto parser = open(bytes);
    const auto actual = testsupport::ReadWithParser(*parser, 1 << 20, by);
    size_t at = 0;
    while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
    // Also fails when one reading gives more elements than the other, even if all shared ones
    // match.
    if (at < expected.size() || at < actual.size()) {
      ADD_FAILURE() << what
                    << (by == testsupport::PairsBy::Routine ? ", pairs to a routine"
                                                            : ", pairs to OnAttribute")
                    << ": element " << at << " of " << expected.size()
                    << " differs\n  rules:  " << Show(expected, at)
                    << "\n  parser: " << Show(actual, at)
                    << "\n  bytes: " << ::testing::PrintToString(bytes.substr(0, 400));
    }
  }
}

// A factory, not a stream, so ExpectSameReading can open the same bytes once per reading.
auto MemoryStreams = [](const std::string& bytes) {
  return std::make_unique<TMemoryStream>(bytes);
};

// Sizes run from 0 to 699 bytes. The loop returns at the first failing seed, so only one mismatch
// is reported.
TEST(TextParserAgainstRules, RandomBytesInMemory) {
  for (uint32_t seed = 1; seed <= 3000; ++seed) {
    ByteSoup soup(seed);
    const std::string bytes = soup.Bytes(soup.Next() % 700);
    ExpectSameReading(bytes, MemoryStreams, "seed " + std::to_string(seed));
    if (HasFailure()) return;
  }
}

TEST(TextParserAgainstRules, LevelTextInMemory) {
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    ByteSoup soup(seed);
    ExpectSameReading(soup.Level(soup.Next() % 40), MemoryStreams, "seed " + std::to_string(seed));
    if (HasFailure()) return;
  }
}

// Every element cut at every place by the edge of the stream's window.
TEST(TextParserAgainstRules, NarrowWindows) {
  // Sizes mix one byte, small odd widths and widths on either side of 16 and 64, so that element
  // edges fall at every offset within a window.
  for (size_t window : {1, 2, 3, 7, 16, 17, 63, 130, 200}) {
    auto narrow = [window](const std::string& bytes) {
      return std::make_unique<testsupport::NarrowWindowStream>(bytes, window);
    };
    for (uint32_t seed = 1; seed <= 60; ++seed) {
      ByteSoup soup(seed);
      const std::string what =
          "window " + std::to_string(window) + ", seed " + std::to_string(seed);
      ExpectSameReading(soup.Bytes(soup.Next() % 500), narrow, what + ", bytes");
      ExpectSameReading(soup.Level(soup.Next() % 12), narrow, what + ", level");
      if (HasFailure()) return;
    }
  }
}

// A file larger than the file stream's buffer: elements cross its edges.
TEST(TextParserAgainstRules, FileAcrossItsBuffer) {
  // The temporary folder holds the one file this test writes.
  testsupport::TempDir dir;
  ByteSoup soup(77);
  const std::string bytes = soup.Level(3000);
  // Guards the claim in the comment above: if Level(3000) ever came out shorter, the file would no
  // longer cross the buffer's edges several times.
  ASSERT_GT(bytes.size(), 3u * 65536u);
  // The temporary ofstream is closed at the end of the statement, so the bytes are flushed before
  // any reading opens the file.
  std::ofstream(dir.File("level1"), std::ios::binary) << bytes;
  // Ignores its argument and opens the file anew for each reading, so the three readings do not
  // share a position.
  auto files = [&dir](const std::string&) {
    return std::make_unique<platform::TFileStream>(dir.File("level1"), platform::fmOpenRead);
  };
  ExpectSameReading(bytes, files, "file");
}

// The element text is handed to the parser's caller, who may change it
// between the reading and the split: the split reads what Body holds then.
TEST(TextParser, SplitReadsTheBodyAsItIsThen) {
  // After ReadElement, Body holds a="1" b="2"; byte 6 is the 'b'.
  TMemoryStream stream(std::string("<A>a=\"1\" b=\"2\"</A>"));
  TTextParser parser(false);
  parser.SetStream(&stream);
  TMemoryStream body;
  std::string tag;
  parser.ReadElement(body, tag);
  body.SetPosition(6);
  // Turns b into c. The later append adds d="4", so the split reports a, c and d.
  body.Write("c", 1);
  body.Seek(0, platform::soEnd);
  body.Write(" d=\"4\"", 6);
  Recorder recorder;
  parser.OnAttribute = {&recorder, &Recorder::Add};
  parser.ParseAttributes(body);
  EXPECT_EQ(recorder.pairs, (Pairs{{"a", "1"}, {"c", "2"}, {"d", "4"}}));
}

// A handler that writes to Body while it is being split: the split goes on
// from the end of the pair just reported, in the bytes Body holds now.
TEST(TextParser, HandlerThatChangesBodyIsSeenByTheRestOfTheSplit) {
  // When a is reported, Body stands right after a's closing quote, at byte 5. The 6 bytes written
  // there replace ` b="2"` exactly. Restoring the position makes the split resume at the new `
  // z="9"`.
  struct Rewriter {
    void Add(const std::string& name, const std::string& value) {
      pairs.emplace_back(name, value);
      if (name == "a") {
        const int64_t at = body->Position();
        body->Write(" z=\"9\"", 6);  // overwrites the next pair
        body->SetPosition(at);
      }
    }
    TMemoryStream* body;
    Pairs pairs;
  };
  TMemoryStream body(std::string("a=\"1\" b=\"2\" c=\"3\""));
  Rewriter rewriter{&body, {}};
  TTextParser parser(false);
  parser.OnAttribute = {&rewriter, &Rewriter::Add};
  parser.ParseAttributes(body);
  EXPECT_EQ(rewriter.pairs, (Pairs{{"a", "1"}, {"z", "9"}, {"c", "3"}}));
  // The split still ends with Body at its end, even after the handler moved the position.
  EXPECT_EQ(body.Position(), body.Size());
}

// ---------------------------------------------------------------- positions

// What a parser with positions says about each element, in the order of
// the file, each part as "what line:column": where the reading began, the
// brackets of the opening tag, each pair's name, the byte that ended it and
// its quotes, what the split left unreported, the brackets of the closing
// tag and where the reading stopped.
std::vector<std::string> PlacesRead(platform::TStream& stream) {
  // Records a position for each part of each element, so a table can state in readable form where
  // every part was found.
  TTextParser parser(false);
  TTextPositions positions;
  parser.SetStream(&stream);
  parser.Positions = &positions;
  std::vector<std::string> out;
  // Parts the parser did not find are marked kNowhere and left out, so a list shows only what
  // exists; for example, no "</" appears when the stream ends in the text.
  const auto add = [&](const std::string& what, int64_t offset) {
    if (offset == TTextPositions::kNowhere) return;
    const TTextPositions::Place place = positions.PlaceOf(offset);
    out.push_back(what + " " + std::to_string(place.line) + ":" + std::to_string(place.column));
  };
  // Inside PlacesRead, the name Pairs means this struct, which shadows the vector alias declared
  // at the top.
  struct Pairs {
    void Add(const std::string& name, const std::string&) {
      // positions.pair is read during each report, so it must describe the pair being reported at
      // that moment.
      const TTextPositions::Pair& pair = positions.pair;
      note(name, pair.name);
      note("end", pair.nameEnd);
      note("\"", pair.open);
      note("\"", pair.close);
    }
    const TTextPositions& positions;
    std::function<void(const std::string&, int64_t)> note;
  } pairs{positions, add};
  parser.OnAttribute = {&pairs, &Pairs::Add};
  TMemoryStream body;
  std::string tag;
  do {
    parser.ReadElement(body, tag);
    // A copy, so the closing-tag places added after the split are the ones ReadElement set.
    const TTextPositions::Element element = positions.element;
    add("from", element.start);
    add("<", element.open);
    add(">", element.tagEnd);
    parser.ParseAttributes(body);
    // restName and rest give what the split saw but did not report, such as a name without a
    // value.
    add("rest " + positions.restName, positions.rest.name);
    add("rest \"", positions.rest.open);
    add("</", element.textEnd);
    add(">", element.closeEnd);
    add("to", element.end);
  } while (!parser.EndOfStream() && out.size() < 1000);
  return out;
}

struct PlacesCase {
  const char* what;
  std::string bytes;
  std::vector<std::string> places;
};

const PlacesCase kPlacesCases[] = {
    {"line feeds",
     "<GRASS>\nPosX= \"1\"\n</GRASS>",
     {"from 1:1", "< 1:1", "> 1:7", "PosX 2:1", "end 2:5", "\" 2:7", "\" 2:9", "</ 3:1", "> 3:8",
      "to 3:9"}},
    {"carriage returns and line feeds",
     "<GRASS>\r\nPosX= \"1\"\r\n</GRASS>\r\n",
     {"from 1:1", "< 1:1", "> 1:7", "PosX 2:1", "end 2:5", "\" 2:7", "\" 2:9", "</ 3:1", "> 3:8",
      "to 3:9", "from 3:9", "to 4:1"}},
    {"carriage returns alone end no line",
     "<GRASS>\rPosX= \"1\"\r</GRASS>",
     {"from 1:1", "< 1:1", "> 1:7", "PosX 1:9", "end 1:13", "\" 1:15", "\" 1:17", "</ 1:19",
      "> 1:26", "to 1:27"}},
    {"a tab is one column",
     "<LIGHT>\n\tPosY=\t\"2\"\n</LIGHT>",
     {"from 1:1", "< 1:1", "> 1:7", "PosY 2:2", "end 2:6", "\" 2:8", "\" 2:10", "</ 3:1", "> 3:8",
      "to 3:9"}},
    {"a value across a line feed",
     "<GRASS>\nPosX= \"1\n2\" Type=\"3\"</GRASS>",
     {"from 1:1", "< 1:1", "> 1:7", "PosX 2:1", "end 2:5", "\" 2:7", "\" 3:2", "Type 3:4",
      "end 3:8", "\" 3:9", "\" 3:11", "</ 3:12", "> 3:19", "to 3:20"}},
    {"zero bytes left out of the text still count",
     Bytes("<GRASS>\0PosX\0= \"1\"</GRASS>", 26),
     {"from 1:1", "< 1:1", "> 1:7", "PosX 1:9", "end 1:14", "\" 1:16", "\" 1:18", "</ 1:19",
      "> 1:26", "to 1:27"}},
    {"text outside elements and two elements",
     "x <A></A> y\n<GRASS>PosX=\"1\"</GRASS>",
     {"from 1:1", "< 1:3", "> 1:5", "</ 1:6", "> 1:9", "to 1:10", "from 1:10", "< 2:1", "> 2:7",
      "PosX 2:8", "end 2:12", "\" 2:13", "\" 2:15", "</ 2:16", "> 2:23", "to 2:24"}},
    {"a name without a value is left over",
     "<GRASS>\nPosX=\"1\" PosY\n</GRASS>",
     {"from 1:1", "< 1:1", "> 1:7", "PosX 2:1", "end 2:5", "\" 2:6", "\" 2:8", "rest PosY 2:10",
      "</ 3:1", "> 3:8", "to 3:9"}},
    {"a value that never closes is left over",
     "<GRASS>\nPosX=\"1\"\nPosY= \"2\n</GRASS>",
     {"from 1:1", "< 1:1", "> 1:7", "PosX 2:1", "end 2:5", "\" 2:6", "\" 2:8", "rest PosY 3:1",
      "rest \" 3:7", "</ 4:1", "> 4:8", "to 4:9"}},
    {"the stream ends in the text",
     "<GRASS>\nPosX= \"1\"",
     {"from 1:1", "< 1:1", "> 1:7", "PosX 2:1", "end 2:5", "\" 2:7", "\" 2:9", "to 2:10"}},
    {"the stream ends in the closing tag",
     "<GRASS>PosX=\"1\"</GRA",
     {"from 1:1", "< 1:1", "> 1:7", "PosX 1:8", "end 1:12", "\" 1:13", "\" 1:15", "</ 1:16",
      "to 1:21"}},
    {"the stream ends in the opening tag", "\n\n  <GRA", {"from 1:1", "< 3:3", "to 3:7"}},
    {"no element at all", "just text\n", {"from 1:1", "to 2:1"}},
};

class PlacesTable : public ::testing::TestWithParam<PlacesCase> {};

// The same places must come out for windows of 1, 2 and 5 bytes, where every part is split across
// reads.
TEST_P(PlacesTable, SayWhereEachPartStands) {
  const PlacesCase& k = GetParam();
  TMemoryStream memory(k.bytes);
  EXPECT_EQ(PlacesRead(memory), k.places) << k.what;
  // The same wherever the stream's window ends.
  for (size_t window : {1, 2, 5}) {
    testsupport::NarrowWindowStream narrow(k.bytes, window);
    EXPECT_EQ(PlacesRead(narrow), k.places) << k.what << ", window " << window;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, PlacesTable, ::testing::ValuesIn(kPlacesCases),
                         testsupport::NameFromWhat());

// For any bytes: a parser with positions reads what the rules read, and
// every position it gives holds what it should, in order: the brackets,
// the quotes, the name's own bytes, and the line and column of each.
char ByteAt(const std::string& bytes, int64_t offset) {
  // Out of range it gives '\1', which matches none of the bracket or quote checks, so a bad offset
  // fails those checks instead of reading outside the string.
  return offset >= 0 && static_cast<size_t>(offset) < bytes.size()
             ? bytes[static_cast<size_t>(offset)]
             : '\1';
}

// The bytes of [from, to) as an element's text keeps them.
std::string Kept(const std::string& bytes, int64_t from, int64_t to) {
  // Applies the same text rule the element cases show: LF and zero bytes dropped, CR turned into a
  // space.
  std::string out;
  for (int64_t i = from; i < to; ++i)
    if (const char c = ByteAt(bytes, i); c != '\n' && c != '\0') out += c == '\r' ? ' ' : c;
  return out;
}

// again is a second stream over the same bytes, read by the rules; stream is read by the parser
// under test.
void ExpectPositionsHold(const std::string& bytes, platform::TStream& stream,
                         platform::TStream& again, const std::string& what) {
  const auto expected = testsupport::ReadWithReference(again, 1 << 20);
  TTextParser parser(false);
  TTextPositions positions;
  parser.SetStream(&stream);
  parser.Positions = &positions;
  struct Check {
    void Add(const std::string& name, const std::string& value) {
      const TTextPositions::Pair& p = positions.pair;
      const TTextPositions::Element& e = positions.element;
      // Strict order within one pair, and all of it after the opening tag's '>'.
      EXPECT_TRUE(e.tagEnd < p.name && p.name < p.nameEnd && p.nameEnd < p.open && p.open < p.close)
          << what;
      // When there is a closing tag, every pair's closing quote comes before its '<'.
      EXPECT_TRUE(e.textEnd == TTextPositions::kNowhere || p.close < e.textEnd) << what;
      EXPECT_EQ(Kept(bytes, p.name, p.nameEnd), name) << what;
      EXPECT_EQ(Kept(bytes, p.open + 1, p.close), value) << what;
      EXPECT_EQ(ByteAt(bytes, p.open), '"') << what;
      EXPECT_EQ(ByteAt(bytes, p.close), '"') << what;
      pairs.emplace_back(name, value);
    }
    const TTextPositions& positions;
    const std::string& bytes;
    const std::string& what;
    testsupport::TextPairs pairs;
  } check{positions, bytes, what, {}};
  parser.OnAttribute = {&check, &Check::Add};
  TMemoryStream body;
  std::string tag;
  size_t index = 0;
  // Each element must start exactly where the previous one ended, and the first at offset 0.
  int64_t last = 0;
  do {
    parser.ReadElement(body, tag);
    const TTextPositions::Element& e = positions.element;
    ASSERT_LT(index, expected.size()) << what;
    EXPECT_EQ(e.start, last) << what;
    EXPECT_EQ(e.end, stream.Position()) << what;
    last = e.end;
    int64_t previous = e.start;
    // The brackets are checked in file order; the first missing one ends the check, and the later
    // ones are then expected to be missing too.
    for (const auto& [at, bracket] :
         {std::pair{e.open, '<'}, {e.tagEnd, '>'}, {e.textEnd, '<'}, {e.closeEnd, '>'}}) {
      if (at == TTextPositions::kNowhere) break;
      EXPECT_LE(previous, at) << what;
      EXPECT_EQ(ByteAt(bytes, at), bracket) << what;
      // The next bracket must lie strictly after this one.
      previous = at + 1;
    }
    EXPECT_LE(previous, e.end) << what;
    if (e.tagEnd != TTextPositions::kNowhere) {
      // Without a closing tag, the text runs to where the reading stopped.
      const int64_t textEnd = e.textEnd == TTextPositions::kNowhere ? e.end : e.textEnd;
      EXPECT_EQ(Kept(bytes, e.tagEnd + 1, textEnd), body.DataString()) << what;
    }
    check.pairs.clear();
    parser.ParseAttributes(body);
    EXPECT_EQ(tag, expected[index].tag) << what;
    EXPECT_EQ(check.pairs, expected[index].pairs) << what;
    ++index;
  } while (!parser.EndOfStream() && !::testing::Test::HasFailure());
  EXPECT_EQ(index, expected.size()) << what;
  // Lines and columns, for every byte read.
  int line = 1, column = 1;
  // Recounts lines and columns the plain way, where only LF starts a line, then compares the two
  // counts for every byte up to where reading stopped.
  for (size_t i = 0; i < static_cast<size_t>(last); ++i) {
    const TTextPositions::Place place = positions.PlaceOf(static_cast<int64_t>(i));
    ASSERT_EQ(place.line, line) << what << ", byte " << i;
    ASSERT_EQ(place.column, column) << what << ", byte " << i;
    if (bytes[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
}

TEST(TextPositions, HoldForAnyBytes) {
  for (uint32_t seed = 1; seed <= 1500; ++seed) {
    ByteSoup soup(seed);
    // Odd seeds use raw bytes and even seeds use level text.
    const std::string bytes =
        seed % 2 ? soup.Bytes(soup.Next() % 700) : soup.Level(soup.Next() % 20);
    TMemoryStream stream(bytes), again(bytes);
    ExpectPositionsHold(bytes, stream, again, "seed " + std::to_string(seed));
    if (HasFailure()) return;
  }
}

TEST(TextPositions, HoldWhereverTheWindowEnds) {
  for (size_t window : {1, 3, 16, 17, 130}) {
    for (uint32_t seed = 1; seed <= 40; ++seed) {
      ByteSoup soup(seed);
      const std::string bytes =
          seed % 2 ? soup.Bytes(soup.Next() % 500) : soup.Level(soup.Next() % 10);
      // Both streams get the same window, so the rules and the parser read with equal window
      // edges.
      testsupport::NarrowWindowStream stream(bytes, window), again(bytes, window);
      ExpectPositionsHold(bytes, stream, again,
                          "window " + std::to_string(window) + ", seed " + std::to_string(seed));
      if (HasFailure()) return;
    }
  }
}

// A parser that is given positions and one that is not read the same
// elements and pairs, and leave the stream at the same place.
TEST(TextPositions, ChangeNothingOfTheReading) {
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    ByteSoup soup(seed);
    // Level text followed by junk, so the readings include elements cut off at the stream's end.
    const std::string bytes = soup.Level(soup.Next() % 30) + soup.Bytes(soup.Next() % 200);
    TMemoryStream plain(bytes), observed(bytes);
    TTextPositions positions;
    // The tag and text are joined as "tag|text", so the tag, text and pairs of each element are
    // compared together.
    std::vector<std::pair<std::string, Pairs>> readings[2];
    std::vector<int64_t> stops[2];
    for (int k = 0; k < 2; ++k) {
      TMemoryStream& stream = k ? observed : plain;
      TTextParser parser(false);
      parser.SetStream(&stream);
      // Only the second reading carries positions; everything else is the same for both.
      if (k) parser.Positions = &positions;
      Recorder recorder;
      parser.OnAttribute = {&recorder, &Recorder::Add};
      TMemoryStream body;
      std::string tag;
      do {
        parser.ReadElement(body, tag);
        recorder.pairs.clear();
        parser.ParseAttributes(body);
        readings[k].emplace_back(tag + "|" + body.DataString(), recorder.pairs);
        stops[k].push_back(stream.Position());
      } while (!parser.EndOfStream());
    }
    ASSERT_EQ(readings[0], readings[1]) << "seed " << seed;
    // The stream positions after each element must match too, so recording positions must not
    // change how much is read.
    ASSERT_EQ(stops[0], stops[1]) << "seed " << seed;
  }
}

}  // namespace
