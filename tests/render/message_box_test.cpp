// The game's own message box without a window: which keys answer it, how its
// text is split and wrapped, how large it is, and that its font has the
// Russian letters. (The box on the screen is in window_test and in the
// end-to-end tests.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Classes.h"
#include "platform/sdl/MessageBoxPainter.h"
#include "platform/sdl/x11/SdlMessageBox.h"

namespace rendertest {
namespace {

using namespace platform;

// ---------------------------------------------------------------- keys

struct KeyStep {
  bool down;
  SDL_Scancode key;
  bool repeat = false;
};

struct BoxKeysCase {
  const char* name;
  std::vector<KeyStep> steps;
  int answersAt;  // index of the step that answers the box; -1 for none
};

class BoxKeysTest : public testing::TestWithParam<BoxKeysCase> {};

TEST_P(BoxKeysTest, AnswerComesAtTheReleaseOfAPressSeenByTheBox) {
  const BoxKeysCase& c = GetParam();
  TBoxKeys keys;
  int answeredAt = -1;
  for (size_t i = 0; i < c.steps.size() && answeredAt < 0; ++i) {
    const KeyStep& step = c.steps[i];
    if (step.down)
      keys.Down(step.key, step.repeat);
    else if (keys.Up(step.key))
      answeredAt = static_cast<int>(i);
  }
  EXPECT_EQ(answeredAt, c.answersAt);
}

constexpr SDL_Scancode kReturn = SDL_SCANCODE_RETURN, kEnter = SDL_SCANCODE_KP_ENTER,
                       kSpace = SDL_SCANCODE_SPACE, kEscape = SDL_SCANCODE_ESCAPE,
                       kRight = SDL_SCANCODE_RIGHT, kUp = SDL_SCANCODE_UP, kA = SDL_SCANCODE_A;

INSTANTIATE_TEST_SUITE_P(
    Keys, BoxKeysTest,
    testing::Values(
        BoxKeysCase{"Return", {{true, kReturn}, {false, kReturn}}, 1},
        BoxKeysCase{"KeypadEnter", {{true, kEnter}, {false, kEnter}}, 1},
        BoxKeysCase{"Space", {{true, kSpace}, {false, kSpace}}, 1},
        BoxKeysCase{"Escape", {{true, kEscape}, {false, kEscape}}, 1},
        BoxKeysCase{
            "OtherKeysDoNot", {{true, kRight}, {false, kRight}, {true, kA}, {false, kA}}, -1},
        // Right held and repeating all the while: the Return tap still counts.
        BoxKeysCase{"ReturnWhileRightRepeats",
                    {{true, kRight, true}, {true, kReturn}, {true, kRight, true}, {false, kReturn}},
                    3},
        BoxKeysCase{"ReturnWhileUpIsLetGo", {{true, kReturn}, {false, kUp}, {false, kReturn}}, 2},
        // Held since before the box: its presses come as repeats only.
        BoxKeysCase{"HeldSinceBefore",
                    {{true, kReturn, true}, {true, kReturn, true}, {false, kReturn}},
                    -1},
        BoxKeysCase{"ReleaseWithoutPress", {{false, kSpace}, {false, kEscape}}, -1},
        BoxKeysCase{"TwoAnswerKeysTheFirstLetGoAnswers",
                    {{true, kReturn}, {true, kSpace}, {false, kSpace}, {false, kReturn}},
                    2},
        BoxKeysCase{"PressedAgainAfterARelease",
                    {{true, kA}, {false, kEscape}, {true, kEscape}, {false, kEscape}},
                    3}),
    [](const testing::TestParamInfo<BoxKeysCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- lines

struct SplitCase {
  const char* name;
  std::string text;
  std::vector<std::string> lines;
};

class SplitLinesTest : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitLinesTest, CarriageReturnsSeparateLines) {
  EXPECT_EQ(TMessageBoxPainter::SplitLines(GetParam().text), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SplitLinesTest,
    testing::Values(SplitCase{"OneLine", "abc", {"abc"}}, SplitCase{"Empty", "", {""}},
                    SplitCase{"CarriageReturn", "a\rb", {"a", "b"}},
                    SplitCase{"CarriageReturnLineFeedIsOneBreak", "a\r\nb", {"a", "b"}},
                    SplitCase{"LineFeed", "a\nb", {"a", "b"}},
                    SplitCase{"EmptyLineBetween", "a\r\rb", {"a", "", "b"}},
                    SplitCase{"TrailingBreak", "a\r", {"a", ""}},
                    SplitCase{"TabIsASpace", "a\tb", {"a b"}},
                    SplitCase{"OtherControlsDropped", std::string("a\x01\x1b") + "b", {"ab"}}),
    [](const testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- layout

std::string WithoutSpaces(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != ' ') out += c;
  return out;
}

class PainterTest : public testing::Test {
 protected:
  TMessageBoxPainter painter;
};

TEST_F(PainterTest, RussianLettersHaveGlyphs) {
  std::string missing;
  std::vector<int> codes = {0xA8, 0xB8};  // Ё ё
  for (int code = 0xC0; code <= 0xFF; ++code) codes.push_back(code);
  for (int code : codes) {
    const std::string letter(1, static_cast<char>(code));
    if (painter.TextWidth(letter) <= 0) missing += AnsiToUtf8(letter);
  }
  EXPECT_EQ(missing, "") << "letters without a glyph";
}

// Every line fits the text area, no text is lost, the box stays within the
// room, and a word wider than a line is broken.
TEST_F(PainterTest, LongMessageWrapsWithinTheRoom) {
  std::string text;
  for (int i = 0; i < 15; ++i) text += Utf8ToAnsi("Очень длинное сообщение об ошибке ");
  text += std::string(200, static_cast<char>(0xC6));  // Ж
  text += '\r';
  text += Utf8ToAnsi("Вторая строка");
  for (int room : {1280, 400}) {
    SCOPED_TRACE(room);
    const TMessageBoxLayout layout = painter.Layout("main", text, TMessageKind::Error, room, 1024);
    EXPECT_GE(layout.lines.size(), 5u);
    EXPECT_LE(layout.width, room);
    EXPECT_LE(layout.height, 1024);
    std::string joined;
    for (const std::string& line : layout.lines) {
      EXPECT_LE(painter.TextWidth(line), layout.text.width) << AnsiToUtf8(line);
      EXPECT_GE(layout.text.x + painter.TextWidth(line), 0);
      EXPECT_LE(layout.text.x + painter.TextWidth(line), layout.width);
      joined += line;
    }
    const std::vector<std::string> given = TMessageBoxPainter::SplitLines(text);
    EXPECT_EQ(WithoutSpaces(joined), WithoutSpaces(given[0] + given[1]))
        << "text was lost in the wrapping";
    EXPECT_EQ(layout.lines.back(), Utf8ToAnsi("Вторая строка"))
        << "the carriage return does not start a line";
  }
}

// Sized to the text: a short message gets the smallest box, a longer line a
// box as wide as the line, an error its sign beside the text; a line just
// within the widest text stays one line, one pixel more wraps.
TEST_F(PainterTest, BoxIsSizedToItsText) {
  const TMessageBoxLayout small =
      painter.Layout("main", "OK?", TMessageKind::Information, 1280, 1024);
  const std::string line = Utf8ToAnsi("Ваша цель: пройти до конца уровня");
  const TMessageBoxLayout wide =
      painter.Layout("main", line, TMessageKind::Information, 1280, 1024);
  const TMessageBoxLayout error = painter.Layout("main", line, TMessageKind::Error, 1280, 1024);
  const TMessageBoxLayout twoLines =
      painter.Layout("main", line + "\r" + line, TMessageKind::Information, 1280, 1024);
  EXPECT_EQ(wide.lines.size(), 1u);
  EXPECT_LT(small.width, wide.width);
  EXPECT_EQ(wide.width, wide.text.x + painter.TextWidth(line) + wide.text.x);
  EXPECT_GT(error.width, wide.width);
  EXPECT_GT(error.text.x, error.sign.x + error.sign.width);
  EXPECT_EQ(twoLines.height - wide.height, wide.lineHeight);
  // The button lies in the footer, inside the box, whatever the text.
  for (const TMessageBoxLayout* l : {&small, &wide, &error, &twoLines}) {
    EXPECT_GE(l->button.y, l->footer.y);
    EXPECT_LE(l->button.x + l->button.width, l->width);
    EXPECT_LE(l->footer.y + l->footer.height, l->height);
  }

  // The widest line: room for exactly this line's width wraps nothing; a
  // pixel less wraps it.
  const int textRoom = painter.TextWidth(line);
  const int margins = wide.width - textRoom;
  EXPECT_EQ(painter.Layout("main", line, TMessageKind::Information, textRoom + margins, 1024)
                .lines.size(),
            1u);
  EXPECT_EQ(painter.Layout("main", line, TMessageKind::Information, textRoom + margins - 1, 1024)
                .lines.size(),
            2u);
}

// Taller than the screen: the lines that do not fit are cut off, the button stays.
TEST_F(PainterTest, TooManyLinesAreCutOffAndTheButtonStays) {
  std::string text;
  for (int i = 0; i < 200; ++i) text += "line\r";
  const TMessageBoxLayout layout =
      painter.Layout("main", text, TMessageKind::Information, 1280, 600);
  EXPECT_LE(layout.height, 600);
  EXPECT_LT(layout.shownLines, static_cast<int>(layout.lines.size()));
  EXPECT_GE(layout.shownLines, 1);
  EXPECT_LE(layout.text.y + layout.shownLines * layout.lineHeight, layout.footer.y);
  EXPECT_LE(layout.button.y + layout.button.height, layout.height);
}

// The painting: ink where the text is, the caption on its band, and the
// pressed button looks different.
TEST_F(PainterTest, PaintingShowsTextCaptionAndButtonState) {
  const TMessageBoxLayout layout =
      painter.Layout("main", Utf8ToAnsi("Уровень 2"), TMessageKind::Information, 1280, 1024);
  const TBoxPixels normal = painter.Paint(layout, TButtonLook::Normal);
  const TBoxPixels pressed = painter.Paint(layout, TButtonLook::Pressed);
  ASSERT_EQ(normal.width, layout.width);
  ASSERT_EQ(normal.height, layout.height);
  auto count = [](const TBoxPixels& p, const TBoxRect& r, auto test) {
    int n = 0;
    for (int y = r.y; y < r.y + r.height; ++y)
      for (int x = r.x; x < r.x + r.width; ++x) n += test(p.At(x, y)) ? 1 : 0;
    return n;
  };
  const int ink = count(normal, layout.text, [](uint32_t c) { return (c & 0xFF) < 128; });
  EXPECT_GE(ink, 100);
  const int caption =
      count(normal, layout.captionBand, [](uint32_t c) { return (c & 0xFF) > 200; });
  EXPECT_GE(caption, 20) << "no caption on the band";
  EXPECT_NE(count(normal, layout.button, [](uint32_t c) { return c == 0xFFE1E1E1; }),
            count(pressed, layout.button, [](uint32_t c) { return c == 0xFFE1E1E1; }));
  EXPECT_EQ(count(normal, layout.text, [](uint32_t) { return true; }) - ink,
            count(pressed, layout.text, [](uint32_t c) { return (c & 0xFF) >= 128; }))
      << "the text changed with the button";
}

}  // namespace
}  // namespace rendertest
