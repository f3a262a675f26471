/*
 * Brings up the game's main form on the headless back end and takes it down again in reverse
 * order. The constructor lets `prepare` change the backend before Application->Initialize and
 * CreateForm run. GameTest writes the game files into its directory before it builds the game, and
 * checks for a manager before any test body runs.
 */
#include "game_fixture.h"

#include "uGameManager.h"
#include "uMain.h"

namespace testsupport {

// ---------------------------------------------------------------- HeadlessGame

HeadlessGame::HeadlessGame() : HeadlessGame([](platform::THeadlessBackend&) {}) {}

HeadlessGame::HeadlessGame(const std::function<void(platform::THeadlessBackend&)>& prepare)
    : application(std::make_unique<platform::TApplication>(backend)) {
  prepare(backend);
  platform::Application->Initialize();
  platform::Application->CreateForm(mainForm);
}

HeadlessGame::~HeadlessGame() {
  // The main form is destroyed through the application before the application itself is released.
  application->DestroyMainForm();
  application.reset();
}

TmainForm& HeadlessGame::Form() const { return *mainForm; }

TGameManager* HeadlessGame::Manager() const { return mainForm ? mainForm->manager.get() : nullptr; }

std::string HeadlessGame::MessagesUtf8() const {
  std::string all;
  for (const auto& m : backend.messages) all += m.utf8 + "\n";
  return all;
}

// ---------------------------------------------------------------- GameTest

void GameTest::SetUp() {
  WriteGameFiles(dir);
  game = std::make_unique<HeadlessGame>();
  ASSERT_NE(game->Manager(), nullptr) << "the form came up without a manager; messages:\n"
                                      << game->MessagesUtf8();
}

void GameTest::TearDown() { game.reset(); }

}  // namespace testsupport
