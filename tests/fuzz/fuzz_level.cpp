// Arbitrary bytes as a level: the game manager's level reader must either
// load them or fail with one of the platform's errors. Anything else - a
// crash, a sanitizer report, a leak, a foreign exception - is a bug. And
// the tag parser must read the bytes exactly as the rules read one byte at
// a time, through a memory stream and through a stream whose window shows
// only a few bytes at a time.
//
// The headless application and the main form are built once, in a
// temporary working directory that holds the game's pictures, so every kind
// word can really create its object.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "game_fixture.h"
#include "level_text_reference.h"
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
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  {
    platform::TMemoryStream byRules(bytes), byParser(bytes), byRoutine(bytes);
    const auto expected = testsupport::ReadWithReference(byRules, size + 1);
    if (testsupport::ReadWithParser(byParser, size + 1) != expected) __builtin_trap();
    if (testsupport::ReadWithParser(byRoutine, size + 1, testsupport::PairsBy::Routine) != expected) __builtin_trap();
    const size_t window = size ? 1 + data[0] % 97 : 1;
    testsupport::NarrowWindowStream narrowRules(bytes, window), narrowParser(bytes, window);
    if (testsupport::ReadWithParser(narrowParser, size + 1) != testsupport::ReadWithReference(narrowRules, size + 1))
      __builtin_trap();
  }
  TGameManager& manager = Manager();
  platform::TMemoryStream stream(bytes);
  try {
    manager.ParseLevel(stream);
  } catch (const platform::Exception&) {
    // A number that does not convert, a TYPE naming no picture: the
    // format's own errors.
  }
  manager.objects->FreeAll();
  return 0;
}
