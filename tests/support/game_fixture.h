// The game on the headless back end, for scenario tests.
//
//   HeadlessGame      the headless back end, the application and the main
//                     form built through Application->CreateForm, as the
//                     program entry does; destroying it runs FormDestroy.
//   GameTest          a GoogleTest fixture holding a TempWorkDir with the
//                     game files (WriteGameFiles) and a HeadlessGame built
//                     in it.
//
// Only one HeadlessGame may exist at a time (the application and `mainForm`
// are globals), and the working directory is process-wide: these tests do
// not run in parallel threads of one process.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/Forms.h"
#include "platform/headless/HeadlessBackend.h"
#include "work_dir.h"

class TmainForm;
class TGameManager;

namespace testsupport {

class HeadlessGame {
 public:
  // Builds the form in the current working directory. When its FormCreate
  // fails, the error is in backend.messages and Manager() is null.
  HeadlessGame();
  // The same, after `prepare` has set up the back end (a font that fails,
  // say) before the form is built.
  explicit HeadlessGame(const std::function<void(platform::THeadlessBackend&)>& prepare);
  // Destroys the form (FormDestroy writes "Save") and the application.
  ~HeadlessGame();
  HeadlessGame(const HeadlessGame&) = delete;
  HeadlessGame& operator=(const HeadlessGame&) = delete;

  TmainForm& Form() const;
  TGameManager* Manager() const;
  // Advances the clock by `seconds` and runs one pass of the message loop.
  bool RunFrame(double seconds) { return backend.RunFrame(seconds); }
  // Every message box text shown so far, in UTF-8, one per line.
  std::string MessagesUtf8() const;

  platform::THeadlessBackend backend;
  std::unique_ptr<platform::TApplication> application;
};

class GameTest : public ::testing::Test {
 protected:
  // Writes the game files, then builds the form; fails the test when the
  // form comes up without a manager.
  void SetUp() override;
  void TearDown() override;

  TmainForm& Form() const { return game->Form(); }
  TGameManager& Manager() const { return *game->Manager(); }

  TempWorkDir dir;
  std::unique_ptr<HeadlessGame> game;
};

}  // namespace testsupport
