// Arbitrary bytes as a level: the game manager's level reader must either
// load them or fail with one of the platform's errors. Anything else - a
// crash, a sanitizer report, a leak, a foreign exception - is a bug.
//
// The headless application and the main form are built once, in a
// temporary working directory that holds the game's pictures, so every kind
// word can really create its object.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "game_fixture.h"
#include "platform/Errors.h"
#include "platform/Streams.h"
#include "uGameManager.h"

namespace {

struct FuzzWorld {
  FuzzWorld() {
    testsupport::WriteGameFiles(dir);
    game = std::make_unique<testsupport::HeadlessGame>();
    if (!game->Manager()) __builtin_trap();  // the game files are wrong, not the reader
  }
  testsupport::TempWorkDir dir;
  std::unique_ptr<testsupport::HeadlessGame> game;
};

TGameManager& Manager() {
  static FuzzWorld world;
  return *world.game->Manager();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TGameManager& manager = Manager();
  platform::TMemoryStream stream(std::string(reinterpret_cast<const char*>(data), size));
  try {
    manager.ParseLevel(stream);
  } catch (const platform::Exception&) {
    // A number that does not convert, a TYPE naming no picture: the
    // format's own errors.
  }
  manager.objects->FreeAll();
  return 0;
}
