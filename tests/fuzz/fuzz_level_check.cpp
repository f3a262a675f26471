// Arbitrary bytes as a level for the level checker. It must not crash, every
// message must point inside the file, and it must find an error exactly when
// the game's own loader raises one on the same bytes (and, when neither
// does, count the objects the loader built).
//
// One data folder with the game's pictures (asphalt 1 to 3 only, so a Type
// can name a missing picture) and one checker serve every input.
#include <cstddef>
#include <cstdint>
#include <string>

#include "LevelCheck.h"
#include "LevelPreview.h"
#include "uGameObjectList.h"
#include "work_dir.h"

namespace {

struct FuzzWorld {
  FuzzWorld() { testsupport::WriteGameFiles(dir); }
  testsupport::TempWorkDir dir;
  leveltools::TLevelWorld world;
  leveltools::TLevelChecker checker;
};

FuzzWorld& World() {
  static FuzzWorld world;
  return world;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzWorld& world = World();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const leveltools::TCheckResult result = world.checker.Check(bytes);

  std::vector<size_t> lineLengths{0};
  for (char c : bytes) {
    if (c == '\n')
      lineLengths.push_back(0);
    else
      ++lineLengths.back();
  }
  for (const leveltools::TMessage& message : result.messages) {
    if (message.line < 1 || static_cast<size_t>(message.line) > lineLengths.size())
      __builtin_trap();
    if (message.column < 1 ||
        static_cast<size_t>(message.column) > lineLengths[message.line - 1] + 1)
      __builtin_trap();
  }

  TGameObjectList objects;
  const std::string error = leveltools::LoadLevelObjects(bytes, objects);
  if (error.empty() != (result.errors == 0)) __builtin_trap();
  if (error.empty()) {
    int count = 0;
    for (const leveltools::TKindSummary& kind : result.kinds) count += kind.count;
    if (count != objects.Count()) __builtin_trap();
  }
  return 0;
}
