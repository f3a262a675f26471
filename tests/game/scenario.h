// Small steps the whole-game scenarios share: getting past the splash,
// clicking, holding keys, writing level files, reading the world back.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "game_fixture.h"
#include "game_layout.h"
#include "platform/Classes.h"
#include "platform/Forms.h"
#include "type_of.h"
#include "uGameManager.h"
#include "uGameObjects.h"
#include "uMain.h"

namespace scenario {

using platform::TMessageKind;
using platform::TMouseAction;
using testsupport::HeadlessGame;
using testsupport::WriteGameFiles;

// The two menu buttons' centres.
inline constexpr int kStartX = testsupport::kMenuButtonX, kStartY = testsupport::kStartButtonY;
inline constexpr int kExitX = testsupport::kMenuButtonX, kExitY = testsupport::kExitButtonY;

// One element of a level file, in the form the level writer uses.
inline std::string Element(const std::string& kind, float x, float y, int type = 0) {
  char text[160];
  std::snprintf(
      text, sizeof text,
      "<%s>\r\nPosX= \"%.2f\"\r\nPosY= \"%.2f\"\r\nType= \"%d.00\"\r\nRoll= \"0.00\"\r\n</%s>\r\n",
      kind.c_str(), x, y, type, kind.c_str());
  return text;
}

// The splash timer's third tick hides the panel; until then the viewer gets
// no mouse. Three one-second frames get there.
inline void PassSplash(HeadlessGame& game) {
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(game.RunFrame(1.0));
  ASSERT_FALSE(game.Form().panel.Visible);
}

// A press and a release at one point, handled in one pass of the message
// loop whose frame step covers `seconds`. Returns what RunFrame returns.
inline bool ClickAt(HeadlessGame& game, int x, int y, double seconds = 0) {
  game.backend.QueueMouse(TMouseAction::Down, x, y);
  game.backend.QueueMouse(TMouseAction::Up, x, y);
  return game.RunFrame(seconds);
}

inline bool MoveTo(HeadlessGame& game, int x, int y, double seconds = 0) {
  game.backend.QueueMouse(TMouseAction::Move, x, y);
  return game.RunFrame(seconds);
}

inline void Hold(HeadlessGame& game, int key, bool down = true) {
  game.backend.SetKeyDown(key, down);
}

inline TGameManager& Manager(HeadlessGame& game) { return *game.Manager(); }

inline std::vector<TGameObject*> Objects(HeadlessGame& game) {
  std::vector<TGameObject*> out;
  const TGameObjectList& list = *game.Manager()->objects;
  for (int i = 0; i < list.Count(); ++i) out.push_back(list.Items(i));
  return out;
}

template <class Kind>
int CountOf(HeadlessGame& game) {
  int n = 0;
  for (TGameObject* obj : Objects(game))
    if (testsupport::TypeOf(*obj) == typeid(Kind)) ++n;
  return n;
}

template <class Kind>
std::vector<TGameObject*> AllOf(HeadlessGame& game) {
  std::vector<TGameObject*> out;
  for (TGameObject* obj : Objects(game))
    if (testsupport::TypeOf(*obj) == typeid(Kind)) out.push_back(obj);
  return out;
}

// Texts of the boxes shown so far (UTF-8), of the given kind.
inline std::vector<std::string> Shown(const HeadlessGame& game, TMessageKind kind) {
  std::vector<std::string> out;
  for (const auto& m : game.backend.messages)
    if (m.kind == kind) out.push_back(m.utf8);
  return out;
}

inline std::string ScoreText(HeadlessGame& game) {
  return platform::AnsiToUtf8(game.Form().score->Text);
}

// A game in a working directory of its own: the test writes the level files
// it needs, then Build(level) writes the game's files with "Save" holding
// `level`, builds the form and gets past the splash.
class GameAtLevelTest : public testing::Test {
 protected:
  void Build(int level) {
    WriteGameFiles(dir, level);
    game = std::make_unique<HeadlessGame>();
    ASSERT_NE(game->Manager(), nullptr) << game->MessagesUtf8();
    PassSplash(*game);
  }
  TGameManager& M() { return *game->Manager(); }

  testsupport::TempWorkDir dir;
  std::unique_ptr<HeadlessGame> game;
};

}  // namespace scenario
