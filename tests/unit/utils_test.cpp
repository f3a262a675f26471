// The level format's text utilities: ASCII upper case, fixed-point text and
// the dot-decimal number reader.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/Errors.h"
#include "uUtils.h"

namespace {

// ---------------------------------------------------------------- UpperCaseAscii

TEST(UpperCaseAscii, OnlyAsciiLettersChange) {
  // Each case pairs an input with the exact bytes expected back.
  struct Case {
    std::string in, out;
  };
  // The last case is built with an explicit length so the std::string keeps its zero byte. Without
  // the length, the string would stop at the first zero.
  const Case cases[] = {
      {"", ""},
      {"grass", "GRASS"},
      {"PosX", "POSX"},
      {"aZ09_-", "AZ09_-"},
      {"`az{@[", "`AZ{@["},                          // the neighbours of a..z and A..Z stay
      {"\xE0\xE1\xC0 asflt", "\xE0\xE1\xC0 ASFLT"},  // Windows-1251 letters unchanged
      {"caf\xC3\xA9", "CAF\xC3\xA9"},                // UTF-8 bytes unchanged
      {std::string("a\0b", 3), std::string("A\0B", 3)},
  };
  // PrintToString prints the failing input with escapes, so bytes that can't be shown are still
  // readable.
  for (const auto& k : cases)
    EXPECT_EQ(UpperCaseAscii(k.in), k.out) << ::testing::PrintToString(k.in);
  // Every byte from 128 to 255 must come back unchanged, whatever code page its text came from.
  for (int b = 128; b < 256; ++b) {
    // Where char is signed, bytes above 127 become negative chars here, so the upper-casing must
    // not treat them as indexes or letters.
    std::string byte(1, static_cast<char>(b));
    EXPECT_EQ(UpperCaseAscii(byte), byte) << b;
  }
}

// ---------------------------------------------------------------- FloatToFixedText

TEST(FloatToFixedText, FixedDecimalsDotAndSign) {
  struct Case {
    float value;
    int digits;
    const char* text;
  };
  // The rounding cases follow the float's exact binary value, not its decimal spelling. For
  // example, 1.005f gives 1.00 and 2.5f gives 2.
  const Case cases[] = {
      {0.0f, 2, "0.00"},
      {1.5f, 2, "1.50"},
      {-1.5f, 2, "-1.50"},
      {3.0f, 2, "3.00"},
      {0.1f, 3, "0.100"},
      {1.005f, 2, "1.00"},      // the float is just below 1.005
      {-273.15f, 1, "-273.1"},  // the float is just above -273.15
      {123456.78f, 2, "123456.78"},
      {10000000.0f, 2, "10000000.00"},  // no thousands separator, no exponent
      {1e20f, 0, "100000002004087734272"},
      {2.5f, 0, "2"},  // an exact half goes to the even neighbour
      {7.0f, 0, "7"},
      // Rounding to zero drops the sign: a level never says "-0.00".
      {-0.001f, 2, "0.00"},
      {-0.0f, 2, "0.00"},
      {-0.004f, 2, "0.00"},
      {-0.006f, 2, "-0.01"},
  };
  for (const auto& k : cases) EXPECT_EQ(FloatToFixedText(k.value, k.digits), k.text) << k.value;
}

// Covers every hundredth from -200.00 to 200.00, both written out and read back.
TEST(FloatToFixedText, HundredthsReadBackExactly) {
  for (int i = -20000; i <= 20000; ++i) {
    const float value = static_cast<float>(i) / 100.0f;
    char expected[32];
    // The expected text is built from the integer alone, so it doesn't rely on float formatting.
    // For i = -5 it gives "-" "0" "05", that is "-0.05". The sign comes from i < 0 because abs(i)
    // / 100 is 0 there.
    std::snprintf(expected, sizeof expected, "%s%d.%02d", i < 0 ? "-" : "", std::abs(i) / 100,
                  std::abs(i) % 100);
    const std::string text = FloatToFixedText(value, 2);
    // ASSERT stops at the first mismatch instead of reporting thousands of them.
    ASSERT_EQ(text, expected);
    // Two decimals must be enough for the text to read back as the very same float.
    ASSERT_EQ(StrToFloatDot(text), value) << text;
  }
}

// ---------------------------------------------------------------- StrToFloatDot

struct Accepted {
  const char* text;
  float value;
};

// The grammar: optional spaces, an optional sign, digits with at most one dot and at least one
// digit, then an optional exponent, then optional spaces. Values too small for a float become zero
// instead of being refused.
const Accepted kAccepted[] = {
    {"0", 0.0f},
    {"1.5", 1.5f},
    {"1.50", 1.5f},
    {"007", 7.0f},
    {"  1.5  ", 1.5f},
    {"+1.5", 1.5f},
    {"-1.5", -1.5f},
    {" -2 ", -2.0f},
    {".5", 0.5f},
    {"5.", 5.0f},
    {"-.25", -0.25f},
    {"1e3", 1000.0f},
    {"1E3", 1000.0f},
    {"1e+3", 1000.0f},
    {"2.5E-2", 0.025f},
    {".5e1", 5.0f},
    {"5.e-1", 0.5f},
    {"   -0.25e1   ", -2.5f},
    {"0.1", 0.1f},  // nearest float, not a double rounded twice
    {"3.4028235e38", FLT_MAX},
    {"-3.4028235e38", -FLT_MAX},
    {"1.4e-45", 1.4e-45f},  // the smallest subnormal
    {"1e-50", 0.0f},        // below every float: rounds to zero
    {"1e-99999999999999999999", 0.0f},
    {"0e99999", 0.0f},
    {"000000000000000000000000000000000000000000001.25", 1.25f},
    {"16777217", 16777216.0f},  // nearest float
};

TEST(StrToFloatDot, AcceptsTheNumberGrammar) {
  for (const auto& k : kAccepted) {
    // A refusal is caught and turned into a named failure, so the remaining cases still run.
    try {
      EXPECT_EQ(StrToFloatDot(k.text), k.value) << "'" << k.text << "'";
    } catch (const platform::Exception& e) {
      ADD_FAILURE() << "'" << k.text << "' refused: " << e.what();
    }
  }
  // EXPECT_EQ can't tell -0.0f from 0.0f, so the sign bit is checked directly.
  EXPECT_TRUE(std::signbit(StrToFloatDot("-0")));
}

// Includes whitespace other than a plain space, hex, inf and nan, type suffixes, and magnitudes
// such as "3.5e38" and "1e39" that overflow a float.
const char* const kRefused[] = {
    "",
    " ",
    ".",
    "+",
    "-",
    "+.",
    "-.e5",
    "e3",
    ".e3",
    "1,5",
    "1.2.3",
    "1..2",
    "1 5",
    "1 .5",
    "- 1",
    "\t1",
    "1\t",
    "1.5\n",
    "1e",
    "1e+",
    "1e-",
    "1e3.5",
    "1e 3",
    "1ee3",
    "++1",
    "+-1",
    "--1",
    "abc",
    "1x",
    "0x10",
    "inf",
    "-inf",
    "nan",
    "Infinity",
    "1_000",
    "1'000",
    "\xA0\x31",
    "1d",
    "1f",
    "3.5e38",
    "1e39",
    "-1e39",
    "1e99999999999999999999",
    "340282356779733661637539395458142568448",
};

TEST(StrToFloatDot, RefusesEverythingElseWithTheConversionError) {
  for (const char* text : kRefused) {
    // Only EConvertError is caught, so any other exception type escapes and fails the test.
    try {
      float v = StrToFloatDot(text);
      ADD_FAILURE() << "'" << text << "' accepted as " << v;
    } catch (const platform::EConvertError& e) {
      // The message quotes the whole input unchanged.
      EXPECT_EQ(e.Message(), std::string("'") + text + "' is not a valid floating point value");
    }
  }
  // A zero byte inside the text is not a number either.
  EXPECT_THROW(StrToFloatDot(std::string("1\0", 2)), platform::EConvertError);
}

// A numeric locale whose decimal separator is a comma: the system's German
// one if installed, else one compiled on the spot from glibc's sources.
class CommaLocale {
 public:
  // The constructor tries the installed locale first. Failing that, it compiles de_DE into a fresh
  // temporary directory, points LOCPATH there and tries again. Any failure along the way leaves
  // active_ false.
  CommaLocale() {
    // The name is copied into a string because later setlocale calls may overwrite the buffer it
    // points to.
    saved_ = std::setlocale(LC_NUMERIC, nullptr);
    if (Try()) return;
    // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array.
    char pattern[] = "/tmp/locale.XXXXXX";
    if (!::mkdtemp(pattern)) return;
    dir_ = pattern;
    const std::string command =
        "localedef -i de_DE -f UTF-8 " + dir_ + "/de_DE.UTF-8 >/dev/null 2>&1";
    // localedef can exit non-zero on warnings and still write the locale. The code gives up only
    // when the exit status is non-zero and the LC_NUMERIC file is missing.
    if (std::system(command.c_str()) != 0 &&
        !std::filesystem::exists(dir_ + "/de_DE.UTF-8/LC_NUMERIC"))
      return;
    // Whether LOCPATH was set, and its value, are both kept so the destructor can restore the
    // exact prior state.
    const char* old = std::getenv("LOCPATH");
    if (old) oldLocPath_ = old;
    hadLocPath_ = old != nullptr;
    ::setenv("LOCPATH", dir_.c_str(), 1);
    Try();
  }
  ~CommaLocale() {
    std::setlocale(LC_NUMERIC, saved_.c_str());
    // dir_ is non-empty only when a temporary locale was built, so only then are LOCPATH and the
    // directory touched.
    if (!dir_.empty()) {
      if (hadLocPath_)
        ::setenv("LOCPATH", oldLocPath_.c_str(), 1);
      else
        ::unsetenv("LOCPATH");
      std::filesystem::remove_all(dir_);
    }
  }
  bool active() const { return active_; }

 private:
  // Loading is not enough: a locale that loads but still uses a dot would not exercise the test.
  bool Try() {
    active_ = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr &&
              std::string(localeconv()->decimal_point) == ",";
    return active_;
  }
  std::string saved_, dir_, oldLocPath_;
  bool hadLocPath_ = false;
  bool active_ = false;
};

TEST(StrToFloatDot, DotWhateverTheLocaleSays) {
  CommaLocale comma;
  if (!comma.active()) GTEST_SKIP() << "no comma-decimal locale can be made here";
  char shown[16];
  std::snprintf(shown, sizeof shown, "%.1f", 1.5);
  // This confirms that the C library now formats with a comma, so the dot results below show the
  // code ignores the locale.
  ASSERT_STREQ(shown, "1,5") << "the locale is not in effect";
  EXPECT_EQ(StrToFloatDot("1.5"), 1.5f);
  EXPECT_EQ(StrToFloatDot("-2.25e1"), -22.5f);
  // The comma is refused even though the active locale would use it.
  EXPECT_THROW(StrToFloatDot("1,5"), platform::EConvertError);
  EXPECT_EQ(FloatToFixedText(1.5f, 2), "1.50");
  EXPECT_EQ(FloatToFixedText(-1234.5f, 1), "-1234.5");
}

}  // namespace
