// The process set-up: the environment's character type made a UTF-8 one
// that this system can load (so that the message boxes draw Russian text),
// and large blocks served from the heap once it is tuned.
#include <gtest/gtest.h>
#include <malloc.h>
#include <stdlib.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/ObjectBlocks.h"
#include "platform/ProcessSetup.h"

namespace {

// ---------------------------------------------------------------- character type

constexpr const char* kLocaleVariables[] = {"LC_ALL", "LC_CTYPE", "LANG"};

struct LocaleCase {
  const char* name;
  // LC_ALL, LC_CTYPE, LANG before and after; null is unset.
  const char* before[3];
  const char* after[3];
};

class Utf8CharacterTypeTest : public testing::TestWithParam<LocaleCase> {
 protected:
  void SetUp() override {
    for (int i = 0; i < 3; ++i) {
      const char* value = std::getenv(kLocaleVariables[i]);
      saved_[i] = value ? std::optional<std::string>(value) : std::nullopt;
    }
  }
  void TearDown() override {
    for (int i = 0; i < 3; ++i) Set(kLocaleVariables[i], saved_[i] ? saved_[i]->c_str() : nullptr);
  }
  static void Set(const char* variable, const char* value) {
    if (value)
      ::setenv(variable, value, 1);
    else
      ::unsetenv(variable);
  }

 private:
  std::optional<std::string> saved_[3];
};

TEST_P(Utf8CharacterTypeTest, EnvironmentAfterTheSetUp) {
  const LocaleCase& c = GetParam();
  for (int i = 0; i < 3; ++i) Set(kLocaleVariables[i], c.before[i]);
  platform::EnsureUtf8CharacterType();
  for (int i = 0; i < 3; ++i) {
    const char* value = std::getenv(kLocaleVariables[i]);
    EXPECT_EQ(value ? std::string(value) : "(unset)",
              c.after[i] ? std::string(c.after[i]) : "(unset)")
        << kLocaleVariables[i];
  }
}

// "xx_YY.UTF-8" names UTF-8 but is installed nowhere: the boxes would draw
// in the C locale's ASCII.
INSTANTIATE_TEST_SUITE_P(
    Environments, Utf8CharacterTypeTest,
    testing::Values(
        LocaleCase{"Utf8LangStays", {nullptr, nullptr, "C.UTF-8"}, {nullptr, nullptr, "C.UTF-8"}},
        LocaleCase{"Utf8CtypeStays", {nullptr, "C.UTF-8", "POSIX"}, {nullptr, "C.UTF-8", "POSIX"}},
        LocaleCase{"Utf8AllStays", {"C.utf8", nullptr, "POSIX"}, {"C.utf8", nullptr, "POSIX"}},
        LocaleCase{"NothingSet", {nullptr, nullptr, nullptr}, {"C.UTF-8", nullptr, nullptr}},
        LocaleCase{"PosixLang", {nullptr, nullptr, "POSIX"}, {"C.UTF-8", nullptr, "POSIX"}},
        LocaleCase{"PosixCtypeOverUtf8Lang",
                   {nullptr, "POSIX", "C.UTF-8"},
                   {"C.UTF-8", "POSIX", "C.UTF-8"}},
        LocaleCase{"PosixAll", {"POSIX", nullptr, "C.UTF-8"}, {"C.UTF-8", nullptr, "C.UTF-8"}},
        LocaleCase{"Utf8LangNotInstalled",
                   {nullptr, nullptr, "xx_YY.UTF-8"},
                   {"C.UTF-8", nullptr, "xx_YY.UTF-8"}},
        LocaleCase{"Utf8AllNotInstalled",
                   {"xx_YY.UTF-8", nullptr, nullptr},
                   {"C.UTF-8", nullptr, nullptr}}),
    [](const testing::TestParamInfo<LocaleCase>& info) { return info.param.name; });

// ---------------------------------------------------------------- heap

// A buffer of a megabyte (a picture's pixels) comes from the heap, not from
// a mapping of its own that would be made and unmade at every use, and
// freeing it gives nothing back to the system.
TEST(TunedHeapTest, LargeBuffersStayWithTheHeap) {
  // The tuning is glibc's; under AddressSanitizer the heap is the sanitizer's.
  if (!platform::TObjectBlocks::kInUse) GTEST_SKIP() << "the heap is AddressSanitizer's";
  platform::TuneHeap();
  const struct mallinfo2 before = mallinfo2();
  void* volatile buffer = std::malloc(1 << 20);  // volatile: kept, not optimised away
  const struct mallinfo2 holding = mallinfo2();
  std::free(buffer);
  const struct mallinfo2 after = mallinfo2();
  EXPECT_EQ(holding.hblks, before.hblks) << "the buffer was mapped on its own";
  EXPECT_GE(after.arena, holding.arena) << "the heap was trimmed";
}

}  // namespace
