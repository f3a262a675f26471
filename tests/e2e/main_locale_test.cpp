// The game's message boxes draw their Russian text whatever locale the
// environment names: none at all, or a UTF-8 one this system does not have
// (a box drawn through the C locale would drop every Cyrillic letter). The
// box is the game's own, drawn with the game's glyphs from the game's
// Windows-1251 text, so nothing of the environment's locale may reach it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "main_run.h"
#include "message_box.h"

namespace maintest {
namespace {

using testsupport::WaitUntil;

struct LocaleCase {
  const char* name;
  std::optional<std::string> lang;
};

class MainLocaleTest : public testing::TestWithParam<LocaleCase> {};

TEST_P(MainLocaleTest, IntroBoxDrawsItsRussianText) {
  const std::map<std::string, std::optional<std::string>> environment{
      {"LANG", GetParam().lang}, {"LC_ALL", std::nullopt}, {"LC_CTYPE", std::nullopt}};
  // Level 4 starts with the intro: five lines of Russian, no digit or Latin
  // letter in them.
  MainRun run("4\r\n", {}, {}, environment);
  ASSERT_TRUE(run.WaitForWindow()) << run.Stderr();
  ASSERT_TRUE(run.WaitForPicture("the menu", MenuShown, 30s));
  run.ClickAt(kStartX, kStartY);
  const std::optional<unsigned long> box = run.WaitForMessageBox(30s);
  ASSERT_TRUE(box.has_value()) << "no intro box; standard error: " << run.Stderr();
  const Screenshot picture = testsupport::CaptureWindow(*box);
  ASSERT_FALSE(picture.Empty());
  // The text stands above the OK button, which keeps the box's lowest 50
  // pixels; with the letters dropped only a few stops and commas are drawn.
  const Pixel background = picture.At(2, 2);
  const int textPixels =
      picture.Count({0, 0, picture.Width(), picture.Height() - 50}, [&](Pixel p) {
        return std::abs(p.r - background.r) + std::abs(p.g - background.g) +
                   std::abs(p.b - background.b) >
               100;
      });
  EXPECT_GE(textPixels, 1000) << "the box's Russian text is missing: "
                              << MainRun::Keep(picture, "intro box");
  ASSERT_TRUE(testsupport::PressReturnIn(*box));
  ASSERT_TRUE(WaitUntil([&] { return !run.MessageBox().has_value(); }, 15s)) << "the box stayed";
}

INSTANTIATE_TEST_SUITE_P(Environments, MainLocaleTest,
                         testing::Values(LocaleCase{"NoLocale", std::nullopt},
                                         LocaleCase{"Utf8LocaleNotInstalled", "xx_YY.UTF-8"}),
                         [](const testing::TestParamInfo<LocaleCase>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace maintest
