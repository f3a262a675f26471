// The tag text parser: elements cut out of a byte stream, and name/value
// pairs cut out of an element's text, byte for byte.
#include "uTextParser.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "level_text_reference.h"
#include "platform/Errors.h"
#include "platform/Streams.h"
#include "temp_dir.h"
#include "case_names.h"

using platform::TMemoryStream;

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

struct Recorder {
  void Add(const std::string& name, const std::string& value) { pairs.emplace_back(name, value); }
  Pairs pairs;
};

struct Element {
  std::string tag;
  std::string body;
  friend bool operator==(const Element&, const Element&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Element& e) {
    return os << "<" << ::testing::PrintToString(e.tag) << "> " << ::testing::PrintToString(e.body);
  }
};

// Reads elements the way the level loader does: at least once, then until
// the stream is at its end.
std::vector<Element> ReadAll(const std::string& bytes) {
  TMemoryStream stream(bytes);
  TTextParser parser(false);
  parser.SetStream(&stream);
  TMemoryStream body;
  std::vector<Element> elements;
  std::string tag;
  do {
    parser.ReadElement(body, tag);
    EXPECT_EQ(body.Position(), body.Size()) << "Body's position is left at its end";
    elements.push_back({tag, body.DataString()});
  } while (!parser.EndOfStream() && elements.size() < 100);
  return elements;
}

Pairs Split(const std::string& text) {
  TTextParser parser(false);
  Recorder recorder;
  parser.OnAttribute = {&recorder, &Recorder::Add};
  TMemoryStream body(text);
  parser.ParseAttributes(body);
  return recorder.pairs;
}

struct ElementCase {
  const char* what;
  std::string bytes;
  std::vector<Element> elements;
};

// Zero bytes must survive the literal, so build those strings with a size.
std::string Bytes(const char* text, size_t size) { return std::string(text, size); }

const ElementCase kElementCases[] = {
    {"worked example: both CR become spaces, both LF vanish",
     "<GRASS>\r\nPosX= \"1.50\"\r\n</GRASS>",
     {{"GRASS", " PosX= \"1.50\" "}}},
    {"empty stream: one empty element", "", {{"", ""}}},
    {"bytes without a tag are all consumed", "title > \"x\"\r\n>>", {{"", ""}}},
    {"bytes between elements are ignored",
     "level one\r\n<A>x</A> remark >> \"q\" <B>y</B>",
     {{"A", "x"}, {"B", "y"}}},
    {"trailing bytes after the last element give one more empty element", "<A>x</A>\r\n",
     {{"A", "x"}, {"", ""}}},
    {"tag name keeps its case and its trailing space", "<grass >t</grass>", {{"grass ", "t"}}},
    {"pairs in the opening tag are part of the name", "<GRASS PosX=\"1\">t</GRASS>",
     {{"GRASS PosX=\"1\"", "t"}}},
    {"line breaks inside a tag name are kept", "<GR\r\nASS>x</x>", {{"GR\r\nASS", "x"}}},
    {"empty text", "<GRASS></GRASS>", {{"GRASS", ""}}},
    {"empty tag name", "<>x</>", {{"", "x"}}},
    {"CR alone, LF alone and CR LF", "<T>a\rb\nc\r\nd\n\re</T>", {{"T", "a bc d e"}}},
    {"zero bytes dropped in name and text", Bytes("<G\0R>a\0b</\0x>", 13), {{"GR", "ab"}}},
    {"'>' and quotes in the text are ordinary bytes", "<T>a>b\"c\"></T>", {{"T", "a>b\"c\">"}}},
    {"non-ASCII bytes pass unchanged", "<\xC3\xE0>\xFF\x80</x>", {{"\xC3\xE0", "\xFF\x80"}}},
    {"any tag closes: an empty one", "<A>x<>y</A>", {{"A", "x"}, {"/A", ""}}},
    {"a '<' inside a value ends the element there", "<T>PosX=\"1<2\">rest</T>",
     {{"T", "PosX=\"1"}, {"/T", ""}}},
    {"nesting is not supported: pairing shifts by one",
     "<LEVEL><GRASS>a</GRASS><LIGHT>b</LIGHT></LEVEL>",
     {{"LEVEL", ""}, {"/GRASS", ""}, {"/LIGHT", ""}}},
    {"the closing tag's content is never looked at", "<A>1</B><C>2</GRASS PosX=\"9\">",
     {{"A", "1"}, {"C", "2"}}},
    {"stream ending in the text: the text read so far", "<A>abc", {{"A", "abc"}}},
    {"stream ending in the closing tag: the element counts", "<A>abc</A", {{"A", "abc"}}},
    {"stream ending in an opening tag: no element", "<A>x</A><GRA", {{"A", "x"}, {"", ""}}},
    {"stream ending right after '<'", "<", {{"", ""}}},
    {"stream ending right after the opening tag", "<A>", {{"A", ""}}},
};

class ReadElementTable : public ::testing::TestWithParam<ElementCase> {};

TEST_P(ReadElementTable, GivesTheExpectedElements) {
  const ElementCase& k = GetParam();
  EXPECT_EQ(ReadAll(k.bytes), k.elements) << k.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadElementTable, ::testing::ValuesIn(kElementCases), testsupport::NameFromWhat());

struct PairCase {
  const char* what;
  std::string text;
  Pairs pairs;
};

const PairCase kPairCases[] = {
    {"worked example", " PosX= \"1.50\" ", {{"PosX", "1.50"}}},
    {"no space around '='", "PosX=\"1\"", {{"PosX", "1"}}},
    {"space before '='", "PosX =\"1\"", {{"PosX", "1"}}},
    {"spaces on both sides", "PosX = \"1\"", {{"PosX", "1"}}},
    {"several pairs in order", "PosX= \"1\" PosY= \"2\" Type= \"3\" Roll= \"4\"",
     {{"PosX", "1"}, {"PosY", "2"}, {"Type", "3"}, {"Roll", "4"}}},
    {"names keep their case", "posX=\"1\"", {{"posX", "1"}}},
    {"underscores are name characters", "_a_B=\"x\"", {{"_a_B", "x"}}},
    {"a digit ends a name", "Pos2X=\"5\"", {{"Pos", "5"}}},
    {"digits, quotes-free junk and '=' are skipped before a name", "123 = ;; PosX=\"1\"",
     {{"PosX", "1"}}},
    {"a non-ASCII byte ends a name", "Pos\xC0X=\"1\"", {{"Pos", "1"}}},
    {"letters between name and value are skipped", "PosX junk here \"7\"", {{"PosX", "7"}}},
    {"a quote right after a name is used up and shifts the pairing", "PosX\"1\" PosY=\"2\"",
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

class ParseAttributesTable : public ::testing::TestWithParam<PairCase> {};

TEST_P(ParseAttributesTable, ReportsTheExpectedPairs) {
  const PairCase& k = GetParam();
  EXPECT_EQ(Split(k.text), k.pairs) << k.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, ParseAttributesTable, ::testing::ValuesIn(kPairCases), testsupport::NameFromWhat());

// Line break styles give the same pairs, and a line break inside a value
// becomes a space (CR) or vanishes (LF).
TEST(TextParser, LineBreakStylesGiveTheSamePairs) {
  const std::string styles[] = {"\r\n", "\n", "", "\r"};
  for (const auto& br : styles) {
    TMemoryStream stream("<A>" + br + "PosX= \"1\"" + br + "PosY=\"2\"" + br + "</A>");
    TTextParser parser(false);
    parser.SetStream(&stream);
    TMemoryStream body;
    std::string tag;
    parser.ReadElement(body, tag);
    Recorder recorder;
    parser.OnAttribute = {&recorder, &Recorder::Add};
    parser.ParseAttributes(body);
    EXPECT_EQ(recorder.pairs, (Pairs{{"PosX", "1"}, {"PosY", "2"}})) << ::testing::PrintToString(br);
  }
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
  EXPECT_TRUE(parser.EndOfStream());
  parser.ReadElement(body, tag);
  EXPECT_EQ(tag, "");
  EXPECT_EQ(body.Size(), 0);
  EXPECT_EQ(body.Position(), 0);
}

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
  { TTextParser parser(false); parser.SetStream(&kept); }
  EXPECT_FALSE(freed);
}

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

TEST(TextParser, HandlerErrorPassesThroughAndStopsTheSplit) {
  struct Refuser {
    void Add(const std::string& name, const std::string& value) {
      seen.push_back(name);
      if (value == "bad") throw platform::EConvertError("'bad' is not a valid floating point value");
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
  explicit ByteSoup(uint32_t seed) : state_(seed) {}
  uint32_t Next() { return state_ = state_ * 1664525u + 1013904223u; }
  std::string Bytes(size_t size) {
    static const char kAlphabet[] = "<<>>\"\"\r\n\r\n\0_=  PosXYtype019.-\xC0\xFF";
    std::string out(size, ' ');
    for (auto& c : out) c = kAlphabet[(Next() >> 16) % (sizeof kAlphabet - 1)];
    return out;
  }
  // Level text as the game's writer lays it out, each element's lines now
  // and then broken by one of the format's special bytes.
  std::string Level(size_t elements) {
    static const char* const kKinds[] = {"GRASS", "ASFALT", "LIGHT", "CITIZEN", "grass", "X"};
    static const char kSpecial[] = "<>\"\r\n\0= a_9";
    std::string out;
    for (size_t i = 0; i < elements; ++i) {
      const std::string kind = kKinds[(Next() >> 16) % 6];
      std::string element = "<" + kind + ">\r\n";
      for (const char* key : {"PosX= \"", "PosY= \"", "Type= \"", "Roll= \""})
        element += std::string(key) + std::to_string(static_cast<int>(Next() % 4000) - 2000) + ".50\"\r\n";
      element += "</" + kind + ">\r\n";
      if (Next() % 4 == 0) element[(Next() >> 8) % element.size()] = kSpecial[(Next() >> 16) % (sizeof kSpecial - 1)];
      if (Next() % 16 == 0) element += std::string((Next() >> 8) % 300, 'z');  // a long stretch between elements
      out += element;
    }
    return out;
  }

 private:
  uint32_t state_;
};

std::string Show(const std::vector<testsupport::ReadElementRecord>& records, size_t at) {
  if (at >= records.size()) return "(none)";
  const auto& r = records[at];
  std::string pairs;
  for (const auto& [name, value] : r.pairs) pairs += ::testing::PrintToString(name) + "=" + ::testing::PrintToString(value) + " ";
  std::string shown = "tag ";
  shown += ::testing::PrintToString(r.tag);
  shown += " text " + ::testing::PrintToString(r.text) + " pairs " + pairs + "at " + std::to_string(r.position);
  return shown;
}

// Compares the two readings of `bytes` through streams made by `open`, and
// names the first element where they part.
template <class Open>
void ExpectSameReading(const std::string& bytes, Open open, const std::string& what) {
  auto reference = open(bytes);
  const auto expected = testsupport::ReadWithReference(*reference, 1 << 20);
  for (const auto by : {testsupport::PairsBy::OnAttribute, testsupport::PairsBy::Routine}) {
    auto parser = open(bytes);
    const auto actual = testsupport::ReadWithParser(*parser, 1 << 20, by);
    size_t at = 0;
    while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
    if (at < expected.size() || at < actual.size()) {
      ADD_FAILURE() << what << (by == testsupport::PairsBy::Routine ? ", pairs to a routine" : ", pairs to OnAttribute")
                    << ": element " << at << " of " << expected.size() << " differs\n  rules:  " << Show(expected, at)
                    << "\n  parser: " << Show(actual, at) << "\n  bytes: " << ::testing::PrintToString(bytes.substr(0, 400));
    }
  }
}

auto MemoryStreams = [](const std::string& bytes) { return std::make_unique<TMemoryStream>(bytes); };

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
  for (size_t window : {1, 2, 3, 7, 16, 17, 63, 130, 200}) {
    auto narrow = [window](const std::string& bytes) {
      return std::make_unique<testsupport::NarrowWindowStream>(bytes, window);
    };
    for (uint32_t seed = 1; seed <= 60; ++seed) {
      ByteSoup soup(seed);
      const std::string what = "window " + std::to_string(window) + ", seed " + std::to_string(seed);
      ExpectSameReading(soup.Bytes(soup.Next() % 500), narrow, what + ", bytes");
      ExpectSameReading(soup.Level(soup.Next() % 12), narrow, what + ", level");
      if (HasFailure()) return;
    }
  }
}

// A file larger than the file stream's buffer: elements cross its edges.
TEST(TextParserAgainstRules, FileAcrossItsBuffer) {
  testsupport::TempDir dir;
  ByteSoup soup(77);
  const std::string bytes = soup.Level(3000);
  ASSERT_GT(bytes.size(), 3u * 65536u);
  std::ofstream(dir.File("level1"), std::ios::binary) << bytes;
  auto files = [&dir](const std::string&) {
    return std::make_unique<platform::TFileStream>(dir.File("level1"), platform::fmOpenRead);
  };
  ExpectSameReading(bytes, files, "file");
}

// The element text is handed to the parser's caller, who may change it
// between the reading and the split: the split reads what Body holds then.
TEST(TextParser, SplitReadsTheBodyAsItIsThen) {
  TMemoryStream stream(std::string("<A>a=\"1\" b=\"2\"</A>"));
  TTextParser parser(false);
  parser.SetStream(&stream);
  TMemoryStream body;
  std::string tag;
  parser.ReadElement(body, tag);
  body.SetPosition(6);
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
  EXPECT_EQ(body.Position(), body.Size());
}

}  // namespace
