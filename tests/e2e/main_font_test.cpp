// The real game with a font set of the test's own (FONTCONFIG_FILE): a font
// that cannot be loaded is an error at the start, named in the error box and
// on standard error, and the game then comes up without its menu and writes
// nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "main_run.h"
#include "message_box.h"
#include "temp_dir.h"

namespace maintest {
namespace {

namespace fs = std::filesystem;
using testsupport::WaitUntil;

const fs::path kDejaVu = "/usr/share/fonts/truetype/dejavu";

// A fontconfig configuration that knows the fonts in `folder` and nothing
// else, with its cache beside them.
std::string WriteFontConfig(const testsupport::TempDir& fonts, const std::string& folder) {
  fs::create_directories(fonts.File(folder));
  const std::string file = fonts.File("fonts.conf");
  std::ofstream(file) << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                      << "<fontconfig><dir>" << fonts.File(folder) << "</dir><cachedir>"
                      << fonts.File("cache") << "</cachedir></fontconfig>\n";
  return file;
}

// fontconfig's answer for the game's font under `config` (the file's path,
// or empty); building the font set's cache on the way.
std::string MatchOfTheGamesFont(const std::string& config) {
  const std::string variable = "FONTCONFIG_FILE=" + config;
  testsupport::RunCommand({"env", variable, "fc-cache", "-f"});
  return testsupport::RunCommand(
             {"env", variable, "fc-match", "-f", "%{file}", "Trebuchet MS:bold:italic:lang=ru"})
      .output;
}

// The game after its start-up error: its box closed with Return, the window
// stays without a menu, and closing it ends the game without writing "Save".
void CloseTheGameWithoutManager(MainRun& run) {
  ASSERT_TRUE(run.WaitForWindow()) << run.Stderr();
  // Without a menu the viewer shows nothing but its light grey once the
  // dark splash is gone: no menu ground, no button.
  ASSERT_TRUE(run.WaitForPicture("the plain viewer, without splash or menu", [](const Screenshot&
                                                                                    s) {
    const Rect all{0, 0, kWidth, kHeight};
    return s.Count(all, [](Pixel p) { return p.r < 200 || p.g < 200 || p.b < 200; }) == 0;
  })) << run.Stderr();
  ASSERT_TRUE(run.Window().RequestClose());
  const std::optional<int> exitCode = run.Process().WaitForExit(30s);
  ASSERT_TRUE(exitCode.has_value()) << "the game did not end on the close command";
  EXPECT_EQ(*exitCode, 0) << run.Stderr();
  EXPECT_EQ(run.Dir().ReadFile("Save"), "1\r\n");
}

// The file fontconfig names for the game's font is damaged (its cache still
// lists it): the box names that file. The box's own faces load.
TEST(MainFontTest, DamagedFontFileIsNamedInTheErrorBox) {
  testsupport::TempDir fonts;
  const std::string config = WriteFontConfig(fonts, "dejavu");
  for (const char* face : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-BoldOblique.ttf"})
    fs::copy_file(kDejaVu / face, fonts.File("dejavu/") + face);
  const std::string damaged = fonts.File("dejavu/DejaVuSans-BoldOblique.ttf");
  ASSERT_EQ(MatchOfTheGamesFont(config), damaged);
  // Rewritten in place: the folder's time, by which fontconfig trusts its
  // cache, stays.
  std::ofstream(damaged, std::ios::binary | std::ios::trunc) << std::string(512, 'x');

  MainRun run("1\r\n", {}, {}, {{"FONTCONFIG_FILE", config}});
  ASSERT_TRUE(run.WaitForWindow()) << run.Stderr();
  const std::optional<unsigned long> box = run.WaitForMessageBox(30s);
  ASSERT_TRUE(box.has_value()) << "no error box: " << run.Stderr();
  EXPECT_NE(run.Stderr().find("main: Cannot load font file \"" + damaged + "\". "),
            std::string::npos)
      << run.Stderr();
  ASSERT_TRUE(testsupport::PressReturnIn(*box));
  ASSERT_TRUE(WaitUntil([&] { return !run.MessageBox().has_value(); }, 15s)) << "the box stayed";
  CloseTheGameWithoutManager(run);
}

// fontconfig knows no font at all: the error names the font the game asked
// for. No box can be painted without a font either; the line on standard
// error is what is left.
TEST(MainFontTest, FontWithNoFileAtAllIsNamedByNameAndStyle) {
  testsupport::TempDir fonts;
  const std::string config = WriteFontConfig(fonts, "empty");
  ASSERT_EQ(MatchOfTheGamesFont(config), "");

  MainRun run("1\r\n", {}, {}, {{"FONTCONFIG_FILE", config}});
  ASSERT_TRUE(run.WaitForWindow()) << run.Stderr();
  ASSERT_TRUE(WaitUntil(
      [&] {
        return run.Stderr().find(
                   "main: Cannot find a font file for \"Trebuchet MS\" (bold "
                   "italic)") != std::string::npos;
      },
      30s))
      << run.Stderr();
  CloseTheGameWithoutManager(run);
}

}  // namespace
}  // namespace maintest
