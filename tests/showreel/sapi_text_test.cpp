// How the voices read their texts: XML tags, clamping, entities, letter
// case, and the browser's scales for pitch and rate.
#include "platform/posix/sapi_text.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/audio_debug.h"

namespace speech_text {
// Defined inside speech_text so gtest finds it by argument-dependent lookup; a failing comparison
// then shows text, pitch and rate instead of bytes.
void PrintTo(const Segment& s, std::ostream* os) {
  *os << "{\"" << s.text << "\", pitch " << s.pitch << ", rate " << s.rate << "}";
}
}  // namespace speech_text

using speech_text::Segment;

namespace {

// The pitch of -200 and speed of -15 lie beyond the range, so the parse expects them clamped to
// pitch 0 and the slowest rate, 80.
const wchar_t* const kPhrase =
    L"<pitch middle = '-200'/> <rate absspeed='-15'/> NU-CHeE Muzikki POGgNAaLi";

// xml chooses whether tags are read as commands or kept as plain text; expected is the whole list
// of segments in order.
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

// Untagged text gets pitch 50 and rate 175. The pitch cases step by 5 per unit: absmiddle 4 gives
// 70, -4 gives 30, -5 gives 25, and 11 or -11 clamp to 100 or 0. Text is lowercased, runs of
// spaces collapse, ends are trimmed and all-space input yields no segment. For relative speeds, 3
// plus 3 makes 6 for x (340); closing the tag drops back to 3 for y (257).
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

// A null text pointer yields an empty list.
TEST(Parse, NullText) { EXPECT_TRUE(speech_text::parse(nullptr, true).empty()); }

// The engine splits words at changes of letter case and spells such parts
// out; the cleaned-up text must come out as the three words it is.
TEST(SpokenWords, MixedCaseWordsAreReadAsWords) {
  // An empty result means the engine could not be run, hence the ASSERT.
  const std::string phonemes = audio_debug::spokenPhonemes(kPhrase);
  ASSERT_FALSE(phonemes.empty()) << "speech engine not available";
  std::istringstream words(phonemes);
  std::vector<std::string> list;
  // Splits the phoneme output on whitespace; more than three pieces would mean a word was broken
  // at a case change.
  for (std::string w; words >> w;) list.push_back(w);
  EXPECT_EQ(list.size(), 3u) << phonemes;
}

// The browser's voice takes the text as written, with the same pitch and
// rate as the Linux voice.
TEST(Parse, LettersAsWritten) {
  using speech_text::Letters;
  // AsWritten keeps the letters' case but still applies tags, trims, and collapses the double
  // space between the Cyrillic words.
  EXPECT_EQ(speech_text::parse(kPhrase, true, Letters::AsWritten),
            (std::vector<Segment>{{"NU-CHeE Muzikki POGgNAaLi", 0, 80}}));
  EXPECT_EQ(speech_text::parse(L"a <pitch absmiddle='4'/> ПРИВЕТ  Ёж", true, Letters::AsWritten),
            (std::vector<Segment>{{"a", 50, 175}, {"ПРИВЕТ Ёж", 70, 175}}));
  // utf8 only converts the wide text: tags, case and Cyrillic letters stay as written.
  EXPECT_EQ(speech_text::utf8(L"Tom <b> ПРИВЕТ"), "Tom <b> ПРИВЕТ");
}

// SAPI's value, through the Linux voice's espeak-ng units, onto Web
// Speech's: 1 is normal for both rate and pitch.
struct ScaleCase {
  // The SAPI value fed in, the expected espeak-ng rate for it, and the expected Web Speech pitch.
  long sapi;
  int wpm;  // the Linux voice's rate, whole words per minute
  double pitch;
};

// For each row the Web Speech rate is wpm divided by 175, so SAPI 0 (175 wpm) maps to 1.0 and -10
// (80 wpm) to about 0.457. Pitch runs from 0.0 at -10 to 2.0 at 10, and values beyond ±10 clamp
// like their ends.
TEST(UtteranceScale, SapiValuesLandWhereTheLinuxVoicePutsThem) {
  const ScaleCase cases[] = {
      {-11, 80, 0.0}, {-10, 80, 0.0}, {-9, 90, 0.1}, {-5, 128, 0.5}, {-1, 166, 0.9}, {0, 175, 1.0},
      {1, 202, 1.1},  {5, 312, 1.5},  {9, 422, 1.9}, {10, 450, 2.0}, {11, 450, 2.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("SAPI " + std::to_string(c.sapi));
    ASSERT_EQ(speech_text::espeakRate(c.sapi), c.wpm);
    EXPECT_DOUBLE_EQ(speech_text::utteranceRate(c.wpm), c.wpm / 175.0);
    EXPECT_DOUBLE_EQ(speech_text::utterancePitch(speech_text::espeakPitch(c.sapi)), c.pitch);
  }
  // The demo's phrase: the slowest rate the Linux voice has, the lowest pitch.
  const auto phrase = speech_text::parse(kPhrase, true, speech_text::Letters::AsWritten);
  ASSERT_EQ(phrase.size(), 1u);
  // 80 / 175 is about 0.457, the rate the clamped demo phrase gets.
  EXPECT_NEAR(speech_text::utteranceRate(phrase[0].rate), 0.457, 0.001);
  EXPECT_EQ(speech_text::utterancePitch(phrase[0].pitch), 0.0);
}

TEST(UtteranceScale, EveryValueIsWithinWebSpeechsRanges) {
  // Values well beyond ±10 must still land inside Web Speech's limits, and each step up in SAPI
  // value must never lower rate or pitch.
  for (long sapi = -30; sapi <= 30; ++sapi) {
    const double rate = speech_text::utteranceRate(speech_text::espeakRate(sapi));
    const double pitch = speech_text::utterancePitch(speech_text::espeakPitch(sapi));
    EXPECT_GE(rate, 0.1) << sapi;
    EXPECT_LE(rate, 10.0) << sapi;
    EXPECT_GE(pitch, 0.0) << sapi;
    EXPECT_LE(pitch, 2.0) << sapi;
    if (sapi > -30) {
      EXPECT_GE(rate, speech_text::utteranceRate(speech_text::espeakRate(sapi - 1))) << sapi;
      EXPECT_GE(pitch, speech_text::utterancePitch(speech_text::espeakPitch(sapi - 1))) << sapi;
    }
  }
}

}  // namespace
