// Arbitrary bytes as a level: the game manager's level reader must either
// load them or fail with one of the platform's errors. Anything else - a
// crash, a sanitizer report, a leak, a foreign exception - is a bug. And
// the tag parser must read the bytes exactly as the rules read one byte at
// a time, through a memory stream and through a stream whose window shows
// only a few bytes at a time. A parser that notes positions must read the
// same, and every position it gives must lie in the input, in order, on
// the byte it names.
//
// The headless application and the main form are built once, in a
// temporary working directory that holds the game's pictures, so every kind
// word can really create its object.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game_fixture.h"
#include "level_text_reference.h"
#include "platform/Errors.h"
#include "platform/Streams.h"
#include "uGameManager.h"
#include "uTextParser.h"

namespace {

// Reads `bytes` with positions; false when the reading differs from the one
// without, or a position is out of place.
bool PositionsHold(const std::string& bytes,
                   const std::vector<testsupport::ReadElementRecord>& expected) {
  constexpr int64_t kNowhere = TTextPositions::kNowhere;
  const auto size = static_cast<int64_t>(bytes.size());
  const auto at = [&](int64_t offset) {
    return offset >= 0 && offset < size ? bytes[static_cast<size_t>(offset)] : '\1';
  };
  platform::TMemoryStream stream(bytes), body;
  TTextParser parser(false);
  TTextPositions positions;
  parser.SetStream(&stream);
  parser.Positions = &positions;
  struct Pairs {
    void Add(const std::string& name, const std::string& value) {
      const TTextPositions::Pair& p = positions.pair;
      const TTextPositions::Element& e = positions.element;
      ok = ok && e.tagEnd < p.name && p.name < p.nameEnd && p.nameEnd < p.open &&
           p.open < p.close && p.close < (e.textEnd == kNowhere ? e.end : e.textEnd) &&
           at(p.name) == name[0] && at(p.open) == '"' && at(p.close) == '"';
      pairs.emplace_back(name, value);
    }
    const TTextPositions& positions;
    const decltype(at)& at;
    bool ok = true;
    testsupport::TextPairs pairs;
  } pairs{positions, at, true, {}};
  parser.OnAttribute = {&pairs, &Pairs::Add};
  std::string tag;
  size_t index = 0;
  int64_t last = 0;
  do {
    parser.ReadElement(body, tag);
    const TTextPositions::Element e = positions.element;
    if (index >= expected.size() || e.start != last || e.end != stream.Position() || e.end > size)
      return false;
    last = e.end;
    int64_t previous = e.start;
    const int64_t places[] = {e.open, e.tagEnd, e.textEnd, e.closeEnd};
    const char brackets[] = "<><>";
    for (int k = 0; k < 4 && places[k] != kNowhere; ++k) {
      if (places[k] < previous || at(places[k]) != brackets[k]) return false;
      previous = places[k] + 1;
    }
    if (previous > e.end) return false;
    pairs.pairs.clear();
    parser.ParseAttributes(body);
    if (!pairs.ok || tag != expected[index].tag || pairs.pairs != expected[index].pairs)
      return false;
    ++index;
  } while (!parser.EndOfStream());
  return index == expected.size();
}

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
    if (testsupport::ReadWithParser(byRoutine, size + 1, testsupport::PairsBy::Routine) != expected)
      __builtin_trap();
    if (!PositionsHold(bytes, expected)) __builtin_trap();
    const size_t window = size ? 1 + data[0] % 97 : 1;
    testsupport::NarrowWindowStream narrowRules(bytes, window), narrowParser(bytes, window);
    if (testsupport::ReadWithParser(narrowParser, size + 1) !=
        testsupport::ReadWithReference(narrowRules, size + 1))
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
