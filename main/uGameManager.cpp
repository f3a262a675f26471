/*
 * Drives the game's two states, menu and playing. The constructor reads the saved level and builds
 * the menu sprites, and mouse calls reach the buttons only in the menu state. Progress, called
 * with the elapsed time, steps the world, counts points and moves to the next level once the
 * player passes kLevelEndY. Levels are text files named from kLevelFilePrefix and the level
 * number: LoadLevel counts their objects first, then ParseLevelInto makes them and adds each to
 * the shared object list, which owns them.
 */
#include "uGameManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/Errors.h"
#include "platform/Forms.h"
#include "platform/TextFiles.h"
#include "uGameObjects.h"
#include "uMain.h"
#include "uTextParser.h"
#include "uUtils.h"

using namespace platform;

namespace {

constexpr char kMenuBackPicture[] = "Image\\gui\\back.bmp";

std::string StartCaption() { return Utf8ToAnsi("НОВАЯ ИГРА/ПРОДОЛЖИТЬ"); }
std::string ExitCaption() { return Utf8ToAnsi("ВЫХОД"); }

std::string IntroMessage() {
  return Utf8ToAnsi(
      "Было очередное праздование.\r"
      "Вы не помните чего.\r"
      " Но помните, что надо вернуться домой.\r"
      "Ваша цель: пройти до конца уровня задев как можно меньше прохожих\r"
      " и набрать побольше очков");
}

std::string LevelMessage(int level) { return Utf8ToAnsi("Уровень ") + std::to_string(level); }

// The points are whole numbers; shown without a fractional part.
std::string PointsText(float points) {
  char buf[64];
  // 64 bytes hold any float printed with %.0f, since the largest, about 3.4e38, has 39 digits.
  std::snprintf(buf, sizeof buf, "%.0f", static_cast<double>(points));
  return buf;
}

std::string FinalMessage(float points) {
  return Utf8ToAnsi("Вы дошли домой.\rИ при этом зарабоали") + PointsText(points) +
         Utf8ToAnsi(" очков");
}

// Nearest integer, exact halves to the even neighbour.
int32_t RoundHalfEven(float value) { return static_cast<int32_t>(std::nearbyint(value)); }

// The rectangle spans Width and Height around X() and Y(): with Width 400 and X() = 300, Left is
// 100 and Right is 500. Under the default rounding mode a half such as 100.5 goes to 100.
TRect HitRectOf(const TMyButton& button) {
  return {
      RoundHalfEven(button.X() - button.Width / 2), RoundHalfEven(button.Y() - button.Height / 2),
      RoundHalfEven(button.X() + button.Width / 2), RoundHalfEven(button.Y() + button.Height / 2)};
}

// For level 3 this is kLevelFilePrefix followed by "3", with no extension added.
std::string LevelFileName(int level) { return kLevelFilePrefix + std::to_string(level); }

}  // namespace

// ---------------------------------------------------------------- life cycle

TGameManager::TGameManager() {
  objects = std::make_unique<TGameObjectList>();
  // The saved level is taken as it is read; nothing here checks its range.
  LoadProgress();
  BuildMenu();
  citizenSpeed = kCitizenSpeed;
  state = kStateMenu;
}

TGameManager::~TGameManager() {
  // player points into the list, which owns it, so it is cleared before the list frees it.
  player = nullptr;
  objects.reset();
}

void TGameManager::BuildMenu() {
  const int W = mainForm->ClientWidth, H = mainForm->ClientHeight;

  // The back picture fills the client area and is placed at integer halves: a width of 801 puts it
  // at 400.
  menuBack = new TGLHUDSprite(mainForm->mainMenu);
  menuBack->Material.Texture.LoadFromFile(kMenuBackPicture);
  menuBack->Material.Texture.Disabled = false;
  menuBack->Height = static_cast<float>(H);
  menuBack->Width = static_cast<float>(W);
  menuBack->SetPosition(static_cast<float>(W / 2), static_cast<float>(H / 2), 0);

  btnStart = new TMyButton();
  btnExit = new TMyButton();

  btnStart->SetPosition(MenuButtonX(W), StartButtonY(H), 0);
  btnStart->OnClick = {this, &TGameManager::StartGame};
  btnStart->SetCaption(StartCaption());
  // The hit area is worked out once from the position set just above, so moving a button later
  // leaves its HitRect where it was.
  btnStart->HitRect = HitRectOf(*btnStart);

  btnExit->SetPosition(MenuButtonX(W), ExitButtonY(H), 0);
  btnExit->SetCaption(ExitCaption());
  btnExit->HitRect = HitRectOf(*btnExit);
  btnExit->OnClick = {this, &TGameManager::ExitGame};
}

// ---------------------------------------------------------------- menu

void TGameManager::MouseDown(int X, int Y) {
  // Only in the menu state does the mouse reach the buttons; during play they stay inert.
  if (state != kStateMenu) return;
  btnStart->MouseDown(X, Y);
  btnExit->MouseDown(X, Y);
}

void TGameManager::MouseMove(int X, int Y) {
  if (state != kStateMenu) return;
  btnStart->MouseMove(X, Y);
  btnExit->MouseMove(X, Y);
}

void TGameManager::MouseUp(int X, int Y) {
  if (state != kStateMenu) return;
  btnStart->MouseUp(X, Y);
  btnExit->MouseUp(X, Y);
}

void TGameManager::ExitGame() { mainForm->Close(); }

// ---------------------------------------------------------------- play

void TGameManager::StartGame() {
  state = kStatePlaying;
  // The old player goes with the list; until the new one exists there is
  // none, and the frame step leaves the level-end test alone.
  player = nullptr;
  objects->FreeAll();
  // After FreeAll the list is empty, so the player is its first object, ahead of the level's
  // objects.
  player = static_cast<TAlkash*>(objects->AddObject(new TAlkash()));
  LoadLevel(LevelFileName(level));
  // Points are reset after the intro message is shown.
  if (level == kIntroLevel) ShowMessage(IntroMessage());
  points = 0;
}

void TGameManager::Progress(float deltaTime) {
  if (!mainForm->manager) return;

  if (state == kStatePlaying) {
    mainForm->mainMenu->SetVisible(false);
    mainForm->world->SetVisible(true);
    mainForm->inGameUI->SetVisible(true);

    objects->StepAll(deltaTime);
    // Points grow by kPointsPerFrame on each call, whatever deltaTime is.
    points += kPointsPerFrame;
    mainForm->score->Text = PointsText(points);

    if (player && player->Y() >= kLevelEndY) {
      // Any level from the last one up ends the game; the step is taken in
      // 64 bits so that a "Save" holding the largest integer does too.
      const int newLevel = static_cast<int>(std::min<int64_t>(int64_t{level} + 1, kLastLevel + 1));
      // From level kLastLevel, newLevel is kLastLevel + 1: SetLevel shows the final points and
      // closes the form, and level keeps its old value.
      SetLevel(newLevel);
      if (newLevel <= kLastLevel) {
        // The finished level's objects stay; the next level's join them.
        LoadLevel(LevelFileName(level));
        ShowMessage(LevelMessage(level));
        // Player and camera go back to kPlayerStartY together, so the level-end test starts over.
        player->SetY(kPlayerStartY);
        mainForm->Camera->SetY(kPlayerStartY);
      }
    }
  }
  if (state == kStateMenu) {
    mainForm->mainMenu->SetVisible(true);
    mainForm->world->SetVisible(false);
    mainForm->inGameUI->SetVisible(false);
  }

  // Escape is read after the visibility blocks, so the menu only shows from the next call. Start
  // then rebuilds the level instead of resuming it.
  if (IsKeyDown(VK_ESCAPE)) state = kStateMenu;

  // Both buttons are refreshed on every call, in either state.
  btnStart->UpdateLook();
  btnExit->UpdateLook();
}

void TGameManager::SetLevel(int newLevel) {
  // Past the last level, level is left unchanged.
  if (newLevel > kLastLevel) {
    ShowMessage(FinalMessage(points));
    ExitGame();
  } else {
    level = newLevel;
  }
}

// ---------------------------------------------------------------- progress file

void TGameManager::LoadProgress() { level = ReadIntegerFromTextFile(kSaveFileName); }

void TGameManager::SaveProgress(int32_t reachedLevel) {
  WriteIntegerToTextFile(kSaveFileName, reachedLevel);
}

// ---------------------------------------------------------------- levels

void TGameManager::LoadLevel(const std::string& FileName) {
  TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
  // Counted first, so that a level too large is refused at once rather than
  // after the time it takes to make its objects.
  if (const int64_t count = CountLevelObjects(stream); count > kMaxLevelObjects)
    throw Exception(
        Format("Level file \"%s\" holds %s objects; a level may hold at most %s",
               {stream.FileName(), std::to_string(count), std::to_string(kMaxLevelObjects)}));
  // Counting read the stream to its end; rewinding to 0 lets parsing read it again from the start.
  stream.SetPosition(0);
  ParseLevel(stream);
}

void TGameManager::ParseLevel(TStream& stream) { ParseLevelInto(stream, *objects); }

int LevelKindIndex(const std::string& tagName) {
  // The tag is upper-cased before comparison, so only upper-case entries of kLevelKindWords can
  // match; an unknown tag gives -1.
  const std::string word = UpperCaseAscii(tagName);
  for (size_t i = 0; i < std::size(kLevelKindWords); ++i)
    if (word == kLevelKindWords[i]) return static_cast<int>(i);
  return -1;
}

TGameObject* NewLevelObjectOfKind(int kind) {
  // The assertion keeps both tables at the four kinds this switch makes. Any other index,
  // including the -1 for an unknown tag, gives null.
  static_assert(std::size(kLevelKindWords) == 4 && std::size(kLevelKindAfterLoad) == 4);
  switch (kind) {
    case 0:
      return new TGrass();
    case 1:
      return new TLighter();
    case 2:
      return new TCitizen();
    case 3:
      return new TAsfalt(1);
    default:
      return nullptr;
  }
}

TGameObject* NewLevelObject(const std::string& tagName) {
  return NewLevelObjectOfKind(LevelKindIndex(tagName));
}

namespace {

// The loader's element: a new object at the end of the world list, which
// owns it from then on, and every pair to its ReadProperty.
struct TLoadedElement {
  TGameObjectList& objects;
  TGameObject* object = nullptr;

  // Make has to come before Pair and AfterLoad, which act on the object it stored.
  void Make(int kind) { object = objects.AddObject(NewLevelObjectOfKind(kind)); }
  void Pair(const std::string& name, const std::string& value) {
    object->ReadProperty(name, value);
  }
  void AfterLoad() { object->AfterLoad(); }
};

}  // namespace

// Only tags of a known kind are counted; the others are read and skipped. The do-while reads one
// element even before it tests for the end of the stream.
int64_t CountLevelObjects(TStream& stream) {
  TMemoryStream body;
  TTextParser parser(false);
  parser.SetStream(&stream);
  std::string tagName;
  int64_t count = 0;
  do {
    parser.ReadElement(body, tagName);
    if (LevelKindIndex(tagName) >= 0) ++count;
  } while (!parser.EndOfStream());
  return count;
}

void ParseLevelInto(TStream& stream, TGameObjectList& objects) {
  TMemoryStream body;
  TTextParser parser(false);
  parser.SetStream(&stream);
  std::string tagName;
  TLoadedElement element{objects};
  do {
    parser.ReadElement(body, tagName);
    // Each element is handed, with its body, to ApplyLevelElement, which uses the one
    // TLoadedElement shared across the whole loop.
    ApplyLevelElement(parser, body, tagName, element);
  } while (!parser.EndOfStream());
}
