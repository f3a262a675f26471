// How the voice reads its texts: XML tags, clamping, entities, letter case.
#include "platform/posix/sapi_text.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/audio_debug.h"

namespace speech_text {
void PrintTo(const Segment& s, std::ostream* os) {
  *os << "{\"" << s.text << "\", pitch " << s.pitch << ", rate " << s.rate << "}";
}
}  // namespace speech_text

using speech_text::Segment;

namespace {

const wchar_t* const kPhrase =
    L"<pitch middle = '-200'/> <rate absspeed='-15'/> NU-CHeE Muzikki POGgNAaLi";

struct ParseCase {
  const char* name;
  const wchar_t* text;
  bool xml;
  std::vector<Segment> expected;
};

void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class Parse : public testing::TestWithParam<ParseCase> {};

TEST_P(Parse, Segments) {
  EXPECT_EQ(speech_text::parse(GetParam().text, GetParam().xml), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Parse,
    testing::Values(
        ParseCase{"DemoPhrase", kPhrase, true, {{"nu-chee muzikki poggnaali", 0, 80}}},
        ParseCase{"PlainText", L"Hello World", false, {{"hello world", 50, 175}}},
        ParseCase{"TagsAreTextWithoutXml",
                  L"<rate absspeed='5'/>Hi",
                  false,
                  {{"<rate absspeed='5'/>hi", 50, 175}}},
        ParseCase{"EmptyTagHoldsForTheRest",
                  L"a <pitch absmiddle='4'/> b c",
                  true,
                  {{"a", 50, 175}, {"b c", 70, 175}}},
        ParseCase{"OpenTagHoldsToItsEnd",
                  L"<pitch absmiddle='4'/>a <pitch absmiddle='-4'>b</pitch> c",
                  true,
                  {{"a", 70, 175}, {"b", 30, 175}, {"c", 70, 175}}},
        ParseCase{"RelativeChangesAddUp",
                  L"<rate speed='3'/><rate speed='3'>x</rate>y",
                  true,
                  {{"x", 50, 340}, {"y", 50, 257}}},
        ParseCase{"ClampedAtTheTop",
                  L"<pitch middle='11'/><rate absspeed='99'/>x",
                  true,
                  {{"x", 100, 450}}},
        ParseCase{"ClampedAtTheBottom",
                  L"<pitch absmiddle='-11'/><rate absspeed='-10'/>x",
                  true,
                  {{"x", 0, 80}}},
        ParseCase{"HalfWay",
                  L"<pitch absmiddle='-5'/><rate absspeed='5'/>x<rate absspeed='-5'/>y",
                  true,
                  {{"x", 25, 312}, {"y", 25, 128}}},
        ParseCase{"HugeNumbersAreClamped",
                  L"<pitch middle='99999999999999999999'/>x",
                  true,
                  {{"x", 100, 175}}},
        ParseCase{
            "DoubleQuotesAndUpperCaseTags", L"<PITCH MIDDLE=\"2\"/>x", true, {{"x", 60, 175}}},
        ParseCase{"OtherTagsAreSkipped",
                  L"<emph>Hi</emph><silence msec='500'/>there",
                  true,
                  {{"hi there", 50, 175}}},
        ParseCase{"Entities",
                  L"Tom &amp; Jerry &lt;3 &#65;&#x42; &bogus;",
                  true,
                  {{"tom & jerry <3 ab &bogus;", 50, 175}}},
        ParseCase{"LoneAngleBracket", L"a < b", true, {{"a < b", 50, 175}}},
        ParseCase{"Comments", L"a<!-- <pitch absmiddle='9'/> -->b", true, {{"a b", 50, 175}}},
        ParseCase{"CyrillicLowerCase", L"ПРИВЕТ Ёж", false, {{"привет ёж", 50, 175}}},
        ParseCase{"OnlySpaces", L"  <pitch absmiddle='3'/>  ", true, {}}),
    [](const testing::TestParamInfo<ParseCase>& info) { return info.param.name; });

TEST(Parse, NullText) { EXPECT_TRUE(speech_text::parse(nullptr, true).empty()); }

// The engine splits words at changes of letter case and spells such parts
// out; the cleaned-up text must come out as the three words it is.
TEST(SpokenWords, MixedCaseWordsAreReadAsWords) {
  const std::string phonemes = audio_debug::spokenPhonemes(kPhrase);
  ASSERT_FALSE(phonemes.empty()) << "speech engine not available";
  std::istringstream words(phonemes);
  std::vector<std::string> list;
  for (std::string w; words >> w;) list.push_back(w);
  EXPECT_EQ(list.size(), 3u) << phonemes;
}

}  // namespace
