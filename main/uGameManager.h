// The game's one controller: the menu, the start of a game, the frame step
// with its points and level changes, and the progress file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/Scene.h"
#include "platform/Streams.h"
#include "uGUI.h"
#include "uGameObjectList.h"
#include "uTextParser.h"

class TAlkash;

class TGameManager {
 public:
  // Reads "Save" and builds the menu; raises when either fails.
  TGameManager();
  // Frees the world objects. "Save" is written by whoever ends the game
  // (the main form, as it is destroyed), since writing may fail.
  ~TGameManager();
  TGameManager(const TGameManager&) = delete;
  TGameManager& operator=(const TGameManager&) = delete;

  void Progress(float deltaTime);
  void MouseDown(int X, int Y);
  void MouseMove(int X, int Y);
  void MouseUp(int X, int Y);
  void StartGame();
  void ExitGame();
  void SetLevel(int newLevel);
  void LoadProgress();
  // Writes `reachedLevel` to "Save"; raises when that fails.
  static void SaveProgress(int32_t reachedLevel);
  // Appends the objects of the level file to `objects`. A file of more
  // than kMaxLevelObjects objects is refused before any of them is made.
  void LoadLevel(const std::string& FileName);
  // Appends the objects of every element of `stream` to `objects`.
  void ParseLevel(platform::TStream& stream);

  // The menu nodes belong to the scene, not to the manager.
  TMyButton* btnStart = nullptr;
  TMyButton* btnExit = nullptr;
  platform::TGLHUDSprite* menuBack = nullptr;
  std::unique_ptr<TGameObjectList> objects;
  float citizenSpeed = 0;
  TAlkash* player = nullptr;  // also in `objects`, which owns it
  float points = 0;
  uint8_t state = 0;
  int32_t level = 0;

 private:
  void BuildMenu();
};

// Fixed values of the game.
inline constexpr uint8_t kStatePlaying = 1;
inline constexpr uint8_t kStateMenu = 2;
inline constexpr float kCitizenSpeed = 0.5f;
inline constexpr float kLevelEndY = 7.0f;
inline constexpr float kPlayerStartY = -10.0f;
inline constexpr int kLastLevel = 4;
inline constexpr int kIntroLevel = 4;
inline constexpr float kPointsPerFrame = 1.0f;
inline constexpr char kSaveFileName[] = "Save";
inline constexpr char kLevelFilePrefix[] = "level";
// The most objects a level file may ask for. Each object reads its picture
// file as it is made, which on some systems takes tens of microseconds: a
// level this large starts within a second or two, a larger one would keep
// the window frozen for longer than a player waits (a 50 MB level, some
// 650,000 objects, for minutes).
inline constexpr int64_t kMaxLevelObjects = 20000;

// The menu buttons' centres in a client area of `width` x `height` pixels:
// the start button just above the middle, the exit button below it.
inline constexpr float MenuButtonX(int width) { return static_cast<float>(width / 2); }
inline constexpr float StartButtonY(int height) { return height / 2 - 0.5f * kButtonHeight; }
inline constexpr float ExitButtonY(int height) { return height / 2 + 0.75f * kButtonHeight; }

// ---------------------------------------------------------------- level files
// The loader's rules, shared with the level tools so that they read a level
// exactly as the game does.

// The kind words a level's tags name, in the order the loader tries them.
inline constexpr const char* kLevelKindWords[] = {"GRASS", "LIGHT", "CITIZEN", "ASFALT"};
// The kinds whose element ends with AfterLoad once its pairs are in: an
// asphalt tile takes the picture its Type names.
inline constexpr bool kLevelKindAfterLoad[] = {false, false, false, true};

// The index in kLevelKindWords of the kind word `tagName` holds (compared
// ignoring letter case); -1 for any other tag.
int LevelKindIndex(const std::string& tagName);
// The world object of kind `kind` (an index in kLevelKindWords), not yet in
// any list. Raises when the kind's picture cannot be read.
TGameObject* NewLevelObjectOfKind(int kind);
// The same for the kind a level element's tag names; null for any other tag.
TGameObject* NewLevelObject(const std::string& tagName);

// One element of a level, applied as the game applies it: the loader's way
// and the level checker's. For a tag that names a kind, `element.Make(kind)`
// makes or finds the object for it, every pair of `body` goes in order to
// `element.Pair(name, value)`, which applies it to that object, and a kind
// that asks for it ends with `element.AfterLoad()`. Returns the kind, or -1
// for a tag that names none (nothing is done). Whatever a step raises
// passes through and ends the element there.
template <class Element>
int ApplyLevelElement(TTextParser& parser, platform::TMemoryStream& body,
                      const std::string& tagName, Element& element) {
  const int kind = LevelKindIndex(tagName);
  if (kind < 0) return kind;
  element.Make(kind);
  parser.ParseAttributesTo<Element, &Element::Pair>(body, element);
  if (kLevelKindAfterLoad[kind]) element.AfterLoad();
  return kind;
}

// The number of objects the elements of `stream`, from its position on,
// ask for (the elements whose tag names a kind); the stream is left at its
// end.
int64_t CountLevelObjects(platform::TStream& stream);

// Reads every element of `stream` and appends the objects it creates to
// `objects`, applying each element's attributes in turn. An error ends the
// load at once; the objects created before it stay in the list.
void ParseLevelInto(platform::TStream& stream, TGameObjectList& objects);
