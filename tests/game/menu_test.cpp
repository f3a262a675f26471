// The menu and its buttons: layout, the half-open hit rectangles, hover and
// release pictures, pictures read at every switch, captions and the
// per-frame look.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "scenario.h"

namespace {

using namespace scenario;
using testsupport::Bitmap;
using testsupport::GameTest;
using testsupport::Rgb;

// The fixture's button pictures are filled with these.
constexpr Rgb kNormalFill{40, 50, 60};
constexpr Rgb kActiveFill{70, 80, 90};

// Samples the pixel at the picture's centre (an 8×2 bitmap is read at 4,1) and returns its first
// three bytes, in the order the picture stores them, so whole-colour fills can be told apart.
Rgb CentreOf(const platform::TPicture& picture) {
  const uint8_t* p = picture->PixelAt(picture->Width / 2, picture->Height / 2);
  return {p[0], p[1], p[2]};
}

// Which picture a button shows: 'N' normal, 'A' active, '-' none, '?' other.
char Look(const TMyButton& button) {
  // An empty picture gives '-'. Only the centre pixel is compared, so any picture whose centre
  // matches a fixture fill counts as that look.
  const platform::TPicture& picture = button.Material.Texture.Picture();
  if (!picture) return '-';
  Rgb c = CentreOf(picture);
  if (c == kNormalFill) return 'N';
  if (c == kActiveFill) return 'A';
  return '?';
}

// Writes an empty level1 before each test so the start button has a level file to read; an empty
// file adds no objects beside the player.
class MenuTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    dir.WriteFile("level1", "");
  }
};

TEST_F(MenuTest, MenuIsBuiltAsLaidOut) {
  TGameManager& m = Manager();
  EXPECT_EQ(m.state, kStateMenu);
  EXPECT_EQ(m.level, 1);
  EXPECT_FLOAT_EQ(m.citizenSpeed, 0.5f);
  EXPECT_EQ(m.points, 0);
  EXPECT_EQ(m.player, nullptr);
  ASSERT_NE(m.objects, nullptr);
  EXPECT_EQ(m.objects->Count(), 0);

  // Background first, then the two buttons, all in the menu group.
  const platform::TGLBaseSceneObject* node = Form().mainMenu->FirstChild();
  // The menu group's children are walked in order, and the walk must end after the exit button, so
  // no extra node may be added to the group.
  ASSERT_EQ(node, m.menuBack);
  ASSERT_EQ(node = node->NextSibling(), m.btnStart);
  ASSERT_EQ(node = node->NextSibling(), m.btnExit);
  EXPECT_EQ(node->NextSibling(), nullptr);

  // The background is 688×446 and centred at half its size (344, 223), so it covers the menu from
  // the origin.
  EXPECT_FLOAT_EQ(m.menuBack->Width, 688);
  EXPECT_FLOAT_EQ(m.menuBack->Height, 446);
  EXPECT_FLOAT_EQ(m.menuBack->X(), 344);
  EXPECT_FLOAT_EQ(m.menuBack->Y(), 223);
  EXPECT_FALSE(m.menuBack->Material.Texture.Disabled);
  ASSERT_NE(m.menuBack->Material.Texture.Picture(), nullptr);
  EXPECT_EQ(CentreOf(m.menuBack->Material.Texture.Picture()), (Rgb{10, 20, 30}));

  struct Expect {
    TMyButton* button;
    float x, y;
    TRect hit;
    const char* caption;
  };
  // Each hit rectangle is the button's centre ±200 in X and ±25 in Y. For start, 344−200=144 and
  // 198−25=173. The exit centre 260.5 gives 235.5 and 285.5, which its rectangle holds as 236 and
  // 286.
  for (const Expect& e :
       {Expect{m.btnStart, 344, 198, {144, 173, 544, 223}, "НОВАЯ ИГРА/ПРОДОЛЖИТЬ"},
        Expect{m.btnExit, 344, 260.5f, {144, 236, 544, 286}, "ВЫХОД"}}) {
    SCOPED_TRACE(e.caption);
    EXPECT_FLOAT_EQ(e.button->X(), e.x);
    EXPECT_FLOAT_EQ(e.button->Y(), e.y);
    EXPECT_FLOAT_EQ(e.button->Width, 400);
    EXPECT_FLOAT_EQ(e.button->Height, 50);
    EXPECT_EQ(e.button->HitRect.Left, e.hit.Left);
    EXPECT_EQ(e.button->HitRect.Top, e.hit.Top);
    EXPECT_EQ(e.button->HitRect.Right, e.hit.Right);
    EXPECT_EQ(e.button->HitRect.Bottom, e.hit.Bottom);
    // The caption is stored in the ANSI code page, so it is converted to UTF-8 before it is
    // compared with the literal.
    EXPECT_EQ(platform::AnsiToUtf8(e.button->CaptionText->Text), e.caption);
    EXPECT_EQ(e.button->CaptionText->Parent(), e.button);
    EXPECT_EQ(e.button->CaptionText->BitmapFont, &Form().Font);
    EXPECT_EQ(e.button->OnClick.Object(), &m);
    EXPECT_FALSE(e.button->Active);
    EXPECT_EQ(Look(*e.button), 'N');
  }
}

// The buttons' settings before and after their first refresh.
TEST_F(MenuTest, FirstRefreshTurnsButtonsAdditiveWithGammaAndPlacesCaptions) {
  // Before any frame runs, the buttons keep the alpha-test blending and gamma 1 set when they were
  // built.
  for (TMyButton* b : {Manager().btnStart, Manager().btnExit}) {
    EXPECT_FALSE(b->Material.Texture.Disabled);
    EXPECT_EQ(b->Material.BlendingMode, platform::bmAlphaTest50);
    EXPECT_EQ(b->Material.Texture.ImageAlpha, platform::tiaTopLeftPointColorTransparent);
    EXPECT_EQ(b->Material.Texture.TextureMode, platform::tmReplace);
    EXPECT_EQ(b->Material.Texture.MinFilter, platform::miLinearMipmapNearest);
    EXPECT_EQ(b->Material.Texture.MagFilter, platform::maLinear);
    EXPECT_FLOAT_EQ(b->Material.Texture.ImageGamma, 1.0f);
  }
  // One short frame is enough for the per-frame refresh to change blending, gamma and caption
  // placement.
  ASSERT_TRUE(game->RunFrame(0.01));
  struct Expect {
    TMyButton* button;
    float captionX, captionY;
  };
  // Caption X is button X − 200 + 45, so 344 − 155 = 189. Caption Y is button Y − 12.5, giving
  // 185.5 for start and 248 for exit.
  for (const Expect& e :
       {Expect{Manager().btnStart, 189, 185.5f}, Expect{Manager().btnExit, 189, 248}}) {
    EXPECT_EQ(e.button->Material.BlendingMode, platform::bmAdditive);
    EXPECT_FLOAT_EQ(e.button->Material.Texture.ImageGamma, 0.2f);
    EXPECT_FLOAT_EQ(e.button->CaptionText->X(), e.captionX);
    EXPECT_FLOAT_EQ(e.button->CaptionText->Y(), e.captionY);
    EXPECT_FLOAT_EQ(e.button->CaptionText->ScaleX, 1);
    EXPECT_FLOAT_EQ(e.button->CaptionText->ScaleY, 1);
  }
}

// The refresh runs in every frame and in either state: a button moved during
// play has its caption follow at the next step (its hit area does not).
TEST_F(MenuTest, RefreshRunsDuringPlayAndCaptionFollowsAMovedButton) {
  PassSplash(*game);
  ASSERT_TRUE(ClickAt(*game, kStartX, kStartY));
  ASSERT_EQ(Manager().state, kStatePlaying);
  // Moving the exit button and tripling its caption scale shows that the refresh both repositions
  // the caption and resets its scale.
  Manager().btnExit->SetPosition(100, 300, 0);
  Manager().btnExit->CaptionText->ScaleX = 3;
  ASSERT_TRUE(game->RunFrame(0.01));
  // 100 − 200 + 45 = −55.
  EXPECT_FLOAT_EQ(Manager().btnExit->CaptionText->X(), 100 - 200 + 45);
  EXPECT_FLOAT_EQ(Manager().btnExit->CaptionText->Y(), 300 - 12.5f);
  EXPECT_FLOAT_EQ(Manager().btnExit->CaptionText->ScaleX, 1);
  // The hit rectangle is not recomputed when the button moves, so it still starts at the old Y
  // 236.
  EXPECT_EQ(Manager().btnExit->HitRect.Top, 236);
}

enum class Hit { Start, Exit, Nothing };

struct PressCase {
  int x, y;
  Hit expected;
  platform::TMouseButton button = platform::mbLeft;
};

// Google Test uses this to print a failing parameter.
std::ostream& operator<<(std::ostream& out, const PressCase& c) {
  return out << "(" << c.x << ", " << c.y << ") button " << c.button;
}

class MenuPressTest : public MenuTest, public testing::WithParamInterface<PressCase> {};

// Only a press is queued, with no release, because a press alone clicks. For the exit button,
// RunFrame returning false means the program ends.
TEST_P(MenuPressTest, PressActsOnlyInsideTheHalfOpenRectangle) {
  const PressCase& c = GetParam();
  PassSplash(*game);
  game->backend.QueueMouse(TMouseAction::Down, c.x, c.y, c.button);
  const bool running = game->RunFrame(0);
  switch (c.expected) {
    case Hit::Start:
      EXPECT_TRUE(running);
      EXPECT_EQ(Manager().state, kStatePlaying);
      EXPECT_NE(Manager().player, nullptr);
      EXPECT_TRUE(Manager().btnStart->Active);
      break;
    case Hit::Exit:
      EXPECT_FALSE(running);
      EXPECT_TRUE(Manager().btnExit->Active);
      break;
    case Hit::Nothing:
      EXPECT_TRUE(running);
      EXPECT_EQ(Manager().state, kStateMenu);
      EXPECT_EQ(Manager().player, nullptr);
      EXPECT_FALSE(Manager().btnStart->Active);
      EXPECT_FALSE(Manager().btnExit->Active);
      break;
  }
  // No case, inside or outside, may open a message box.
  EXPECT_TRUE(game->backend.messages.empty()) << game->MessagesUtf8();
}

// The rectangles are half-open. 144,173 and 543,222 are start's first and last pixels, while 544
// and 223 fall outside. Rows 224–235 are the gap before exit begins at 236. Right and middle
// buttons start the game too.
INSTANTIATE_TEST_SUITE_P(
    Edges, MenuPressTest,
    testing::Values(PressCase{144, 173, Hit::Start}, PressCase{543, 222, Hit::Start},
                    PressCase{344, 198, Hit::Start, platform::mbRight},
                    PressCase{344, 198, Hit::Start, platform::mbMiddle},
                    PressCase{544, 198, Hit::Nothing}, PressCase{143, 198, Hit::Nothing},
                    PressCase{344, 172, Hit::Nothing}, PressCase{344, 223, Hit::Nothing},
                    PressCase{344, 229, Hit::Nothing}, PressCase{344, 235, Hit::Nothing},
                    PressCase{344, 236, Hit::Exit}, PressCase{144, 236, Hit::Exit},
                    PressCase{543, 285, Hit::Exit}, PressCase{344, 286, Hit::Nothing},
                    PressCase{544, 261, Hit::Nothing}, PressCase{0, 0, Hit::Nothing},
                    PressCase{687, 445, Hit::Nothing}),
    [](const testing::TestParamInfo<PressCase>& info) {
      // For example, {344, 198, Start, mbRight} is named "At344x198Right". The suffix keeps the
      // cases that share a point from getting the same name.
      const PressCase& c = info.param;
      const char* button = c.button == platform::mbRight    ? "Right"
                           : c.button == platform::mbMiddle ? "Middle"
                                                            : "Left";
      return "At" + std::to_string(c.x) + "x" + std::to_string(c.y) + button;
    });

// Hover: every move sets each button's picture by its own hit test.
TEST_F(MenuTest, HoverShowsTheActivePictureUnderThePointer) {
  PassSplash(*game);
  TMyButton& start = *Manager().btnStart;
  TMyButton& exit = *Manager().btnExit;
  struct Step {
    int x, y;
    char start, exit;
  };
  // Y 230 lies in the gap between the rectangles, so neither button turns active there.
  for (const Step& s :
       {Step{344, 198, 'A', 'N'}, Step{544, 198, 'N', 'N'}, Step{344, 236, 'N', 'A'},
        Step{344, 230, 'N', 'N'}, Step{144, 173, 'A', 'N'}, Step{10, 10, 'N', 'N'}}) {
    ASSERT_TRUE(MoveTo(*game, s.x, s.y));
    SCOPED_TRACE(testing::Message() << "pointer at (" << s.x << ", " << s.y << ")");
    EXPECT_EQ(Look(start), s.start);
    EXPECT_EQ(Look(exit), s.exit);
    // Active must agree with the shown picture after every move.
    EXPECT_EQ(start.Active, s.start == 'A');
    EXPECT_EQ(exit.Active, s.exit == 'A');
  }
  EXPECT_EQ(Manager().state, kStateMenu);
}

// A button of our own in the menu, with a click counter as its handler.
class ClickCounter {
 public:
  // The count goes up before the throw, so a failing call is counted too.
  void Click() {
    ++clicks;
    if (raise) throw std::runtime_error("handler failed");
  }
  int clicks = 0;
  bool raise = false;
};

// A stand-alone button with its hit rectangle set by hand to {0, 75, 400, 125} around the position
// (200, 100).
class ButtonTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    button = new TMyButton();  // owned by the menu group
    button->SetPosition(200, 100, 0);
    button->HitRect = {0, 75, 400, 125};
    button->OnClick = {&counter, &ClickCounter::Click};
  }
  ClickCounter counter;
  TMyButton* button = nullptr;
};

TEST_F(ButtonTest, PressClicksAtOnceAndMovingOffMakesItNormal) {
  EXPECT_EQ(Look(*button), 'N');
  // The top-left corner is inside, and the click fires on the press itself.
  button->MouseDown(0, 75);
  EXPECT_EQ(counter.clicks, 1);
  EXPECT_TRUE(button->Active);
  EXPECT_EQ(Look(*button), 'A');
  button->MouseMove(10, 80);
  EXPECT_TRUE(button->Active);
  button->MouseMove(400, 80);  // the right edge is outside
  EXPECT_FALSE(button->Active);
  EXPECT_EQ(Look(*button), 'N');
  button->MouseUp(400, 80);
  EXPECT_EQ(counter.clicks, 1) << "a release must not click";
}

// A release outside the rectangle leaves Active set; only the next move clears it. Release at Y
// 124 is inside, so Active is cleared at once. The count of 2 comes from the two presses.
TEST_F(ButtonTest, ReleaseOutsideKeepsItActiveUntilTheNextMove) {
  button->MouseDown(100, 100);
  button->MouseUp(100, 125);  // the bottom edge is outside
  EXPECT_TRUE(button->Active);
  EXPECT_EQ(Look(*button), 'A');
  button->MouseMove(100, 130);
  EXPECT_FALSE(button->Active);

  button->MouseDown(100, 100);
  button->MouseUp(100, 124);
  EXPECT_FALSE(button->Active);
  EXPECT_EQ(Look(*button), 'N');
  EXPECT_EQ(counter.clicks, 2);
}

// Because SetPosition leaves HitRect alone, the new position misses and the old one still clicks.
TEST_F(ButtonTest, MovedButtonReactsAtItsOldPlace) {
  button->SetPosition(200, 300, 0);
  button->MouseDown(200, 300);
  EXPECT_EQ(counter.clicks, 0);
  button->MouseDown(200, 100);
  EXPECT_EQ(counter.clicks, 1);
}

// Active is already set when the handler runs, and the exception passes out of MouseDown
// unchanged.
TEST_F(ButtonTest, FailingHandlerLeavesItActiveAndRaisesToTheCaller) {
  counter.raise = true;
  EXPECT_THROW(button->MouseDown(200, 100), std::runtime_error);
  EXPECT_TRUE(button->Active);
  EXPECT_EQ(counter.clicks, 1);
}

// X is 200 − 200 + 45 = 45 and Y is 100 − 12.5 = 87.5, and a 200-character text does not shift it.
TEST_F(ButtonTest, CaptionStartsFortyFivePixelsInWhateverItsLength) {
  button->SetCaption(std::string(200, 'W'));
  button->UpdateLook();
  EXPECT_FLOAT_EQ(button->CaptionText->X(), 45);
  EXPECT_FLOAT_EQ(button->CaptionText->Y(), 87.5f);
  EXPECT_EQ(button->CaptionText->Text, std::string(200, 'W'));
}

// The picture file is read at every switch, also when the state does not
// change: a file that went missing is noticed at the next mouse move, and a
// changed file shows at once.
TEST_F(MenuTest, ButtonPictureIsReadAtEveryMove) {
  PassSplash(*game);
  // With the normal picture gone, the first move that switches to it shows one error box and
  // leaves the picture empty.
  dir.Remove("Image/GUI/button.bmp");
  ASSERT_TRUE(MoveTo(*game, 10, 10));
  ASSERT_EQ(game->backend.messages.size(), 1u);
  EXPECT_EQ(game->backend.messages[0].kind, TMessageKind::Error);
  EXPECT_EQ(game->backend.messages[0].utf8, "Could not open file: Image\\GUI\\button.bmp.");
  EXPECT_EQ(Look(*Manager().btnStart), '-') << "the picture is emptied";

  // Over the start button, its own active picture loads, but the exit
  // button's normal one is still missing.
  ASSERT_TRUE(MoveTo(*game, kStartX, kStartY));
  EXPECT_EQ(Look(*Manager().btnStart), 'A');
  EXPECT_EQ(Look(*Manager().btnExit), '-');
  // The moves to the start button and back each add one error, taking the count from 1 to 3.
  ASSERT_TRUE(MoveTo(*game, 10, 12));
  EXPECT_EQ(game->backend.messages.size(), 3u)
      << "one error per move that asks for the missing picture";

  // The active picture's fill {1, 2, 3} matches neither fixture fill, so Look would report '?'.
  // Its centre is therefore checked directly below.
  dir.WriteFile("Image/GUI/button.bmp", Bitmap(8, 2, kNormalFill).ToBmp24());
  dir.WriteFile("Image/GUI/buttonActiv.bmp", Bitmap(8, 2, {1, 2, 3}).ToBmp24());
  // With both files back, the move raises no error and each button shows the fresh normal picture.
  ASSERT_TRUE(MoveTo(*game, 10, 14));
  EXPECT_EQ(game->backend.messages.size(), 3u);
  EXPECT_EQ(Look(*Manager().btnStart), 'N');
  EXPECT_EQ(Look(*Manager().btnExit), 'N');
  ASSERT_TRUE(MoveTo(*game, kStartX, kStartY));
  EXPECT_EQ(CentreOf(Manager().btnStart->Material.Texture.Picture()), (Rgb{1, 2, 3}));
}

// While playing, the hidden buttons get no mouse events at all.
TEST_F(MenuTest, HiddenButtonsIgnoreTheMouseDuringPlay) {
  PassSplash(*game);
  ASSERT_TRUE(ClickAt(*game, kStartX, kStartY));
  ASSERT_EQ(Manager().state, kStatePlaying);
  // The release came in playing state, so the start button stayed active.
  EXPECT_TRUE(Manager().btnStart->Active);
  // With the picture removed, any picture switch would raise an error box, so an empty message
  // list shows that no switch happened.
  dir.Remove("Image/GUI/button.bmp");  // any picture switch would now fail

  ASSERT_TRUE(MoveTo(*game, 10, 10));
  ASSERT_TRUE(MoveTo(*game, kExitX, kExitY));
  // RunFrame returning true shows the click over the hidden exit button did not end the game.
  EXPECT_TRUE(ClickAt(*game, kExitX, kExitY)) << "the hidden exit button ended the game";
  ASSERT_TRUE(ClickAt(*game, kStartX, kStartY));
  // Start stays active from the click that began play, and exit never became active despite the
  // pointer resting on it.
  EXPECT_TRUE(Manager().btnStart->Active);
  EXPECT_FALSE(Manager().btnExit->Active);
  EXPECT_TRUE(game->backend.messages.empty()) << game->MessagesUtf8();
  EXPECT_FALSE(Form().mainMenu->Visible());
}

}  // namespace
