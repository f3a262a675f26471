// The warning text of screen 1, held against the same text drawn by the same
// engine with the same font, box and colour (showreel_warning_reference): a
// changed word, a lost space, another box or colour all show as pixels that
// differ.
#include <gtest/gtest.h>

#include "showreel_fixture.h"

namespace showreeltest {
namespace {

// As it stands, with two spaces after "цветов.".
constexpr char kWarningText[] =
    "ВНИМАНИЕ!!! Автор не несёт ответственности за головокружение, потерю сознания, морскую "
    "болезнь, беременность или эпилептический припадок, вызванный реакцией на вспышки света, "
    "спецэфекты или сочетанием цветов.  Если у вас или ваших детей/домашних питомцев появились "
    "следующие симптомы: головокружение, проблемы со зрением, мышечные или глазные спазмы, "
    "обмороки, дезориентация, нарушение координации движений или судороги, немедленно "
    "прекратите игру и вызовите врача. Основано на реальных событиях, все имена вымышлены и "
    "совпадения случайны :)";

// The text's box, border included.
constexpr Rect kBox{90, 200, 725, 500};
constexpr Pixel kOrange{255, 130, 0};

bool TextDrawn(const Screenshot& s) {
  return s.Count(kBox, [](Pixel p) { return testsupport::Near(p, kOrange, 8); }) > 1200;
}

Screenshot ReferencePicture() {
  testsupport::ChildProcess::Options run;
  run.argv = {WARNING_REFERENCE_BIN, kWarningText};
  run.workingDirectory = ASSETS_DIR;  // where the font is
  run.environment = {{"LANG", "C.UTF-8"}};
  testsupport::ChildProcess reference(run);
  const auto window =
      testsupport::X11Window::WaitFor("^Warning text reference$", std::chrono::seconds(20));
  if (!window) return {};
  Screenshot picture;
  testsupport::WaitUntil(
      [&] {
        picture = window->Capture();
        return !picture.Empty() && TextDrawn(picture);
      },
      15s, 30ms);
  return picture;
}

TEST(Showreel, ShowsTheWarningTextAsItStands) {
  const Screenshot expected = ReferencePicture();
  ASSERT_FALSE(expected.Empty()) << "the reference drawing did not come";
  ASSERT_TRUE(TextDrawn(expected)) << ShowreelRun::Keep(expected, "reference");

  ShowreelRun demo;
  ASSERT_TRUE(demo.WaitForWindow()) << demo.Stderr();
  ASSERT_TRUE(
      demo.WaitForPicture("screen 0", [](const Screenshot& s) { return ScreenShown(s) == 0; }));
  ASSERT_TRUE(demo.Advance(1));
  Screenshot shown;
  ASSERT_TRUE(demo.WaitForPicture("the warning text", [&](const Screenshot& s) {
    shown = s;
    return TextDrawn(s);
  }));

  int differing = 0;
  for (int y = kBox.top; y < kBox.bottom; ++y)
    for (int x = kBox.left; x < kBox.right; ++x)
      if (shown.At(x, y) != expected.At(x, y)) ++differing;
  EXPECT_EQ(differing, 0) << "the warning text differs from what it should be: shown "
                          << ShowreelRun::Keep(shown, "warning shown") << ", expected "
                          << ShowreelRun::Keep(expected, "warning expected");

  EXPECT_EQ(demo.EndWithEscape(), std::optional<int>(0)) << demo.Stderr();
}

}  // namespace
}  // namespace showreeltest
