// Level loading at 1,000, 100,000 and 1,000,000 elements: the tag parser
// alone on the level's bytes, and the whole load from the file with every
// object built. The parts of an object's construction are measured on their
// own too, to show where the load's time goes.
//
// The levels are written by the game's own writer (SaveToLines) into a
// temporary working directory that also holds the game's pictures.
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "game_fixture.h"
#include "platform/Classes.h"
#include "platform/Forms.h"
#include "platform/Graphics.h"
#include "platform/Streams.h"
#include "platform/headless/HeadlessBackend.h"
#include "street_level.h"
#include "temp_dir.h"
#include "uGameManager.h"
#include "uGameObjectList.h"
#include "uGameObjects.h"
#include "uMain.h"
#include "uTextParser.h"

namespace fs = std::filesystem;

namespace {

// A temporary working directory with copies of the game's pictures and
// progress file.
struct GameFiles {
  GameFiles() {
    fs::copy(fs::path(ASSETS_DIR) / "Image", fs::path(dir.Path()) / "Image",
             fs::copy_options::recursive);
    fs::copy(fs::path(ASSETS_DIR) / "Save", fs::path(dir.Path()) / "Save");
  }
  testsupport::TempWorkDir dir;
};

// The game on the headless back end, in its files.
class BenchGame : GameFiles {
 public:
  BenchGame() {
    if (!game_.Manager()) std::abort();
  }
  TGameManager& Manager() { return *game_.Manager(); }

  // The file name of a generated level of `elements` elements (made once).
  const std::string& Level(int64_t elements) {
    auto it = levels_.find(elements);
    if (it != levels_.end()) return it->second;
    const std::string name = "level_" + std::to_string(elements);
    std::ofstream(name, std::ios::binary) << testsupport::StreetLevelText(elements);
    return levels_[elements] = name;
  }

 private:
  testsupport::HeadlessGame game_;
  std::map<int64_t, std::string> levels_;
};

BenchGame& Game() {
  static BenchGame game;
  return game;
}

struct PairCounter {
  void Add(const std::string&, const std::string&) { ++pairs; }
  int64_t pairs = 0;
};

// ReadElement and the split as the loader calls them (the pairs straight to
// a routine), with a handler that only counts; or, with `byOnAttribute`,
// through OnAttribute's function object. Returns the number of elements.
int64_t ParseAll(platform::TStream& stream, PairCounter& counter, bool byOnAttribute = false) {
  TTextParser parser(false);
  parser.SetStream(&stream);
  parser.OnAttribute = {&counter, &PairCounter::Add};
  platform::TMemoryStream body;
  std::string tag;
  int64_t elements = 0;
  do {
    parser.ReadElement(body, tag);
    if (!tag.empty()) ++elements;
    if (byOnAttribute)
      parser.ParseAttributes(body);
    else
      parser.ParseAttributesTo<PairCounter, &PairCounter::Add>(body, counter);
  } while (!parser.EndOfStream());
  return elements;
}

void BM_ParseMemory(benchmark::State& state) {
  const std::string& name = Game().Level(state.range(0));
  platform::TMemoryStream stream(platform::ReadWholeFile(name));
  PairCounter counter;
  for (auto _ : state) {
    stream.SetPosition(0);
    int64_t elements = ParseAll(stream, counter);
    if (elements != state.range(0)) state.SkipWithError("wrong element count");
  }
  if (counter.pairs != 4 * state.range(0) * state.iterations())
    state.SkipWithError("wrong pair count");
  state.SetBytesProcessed(stream.Size() * state.iterations());
  state.counters["elements/s"] = benchmark::Counter(static_cast<double>(state.range(0)),
                                                    benchmark::Counter::kIsIterationInvariantRate);
}

// The same through the buffered file stream the loader uses.
void BM_ParseFile(benchmark::State& state) {
  const std::string& name = Game().Level(state.range(0));
  PairCounter counter;
  int64_t bytes = 0;
  for (auto _ : state) {
    platform::TFileStream stream(name, platform::fmOpenRead | platform::fmShareDenyWrite);
    bytes = stream.Size();
    int64_t elements = ParseAll(stream, counter);
    if (elements != state.range(0)) state.SkipWithError("wrong element count");
  }
  state.SetBytesProcessed(bytes * state.iterations());
}

// The yardstick: pugixml reading the same bytes into its document tree, as
// an XML reader of its class does with a text of this size.
void BM_PugixmlLoadBuffer(benchmark::State& state) {
  const std::string bytes = platform::ReadWholeFile(Game().Level(state.range(0)));
  pugi::xml_document document;
  for (auto _ : state) {
    if (!document.load_buffer(bytes.data(), bytes.size()))
      state.SkipWithError("pugixml refused the level");
  }
  const auto children = document.children();
  if (std::distance(children.begin(), children.end()) != state.range(0))
    state.SkipWithError("wrong element count");
  state.SetBytesProcessed(static_cast<int64_t>(bytes.size()) * state.iterations());
}

// Our parser against pugixml, turn about on the same bytes in one run, so
// that the load of a shared machine falls on both alike; each is timed by
// the processor time of this thread, which other programs do not add to.
// The counter "parser/pugixml" is our speed over pugixml's: at least 1 is
// the goal. "OnAttribute/pugixml" is the same with the pairs going through
// OnAttribute's function object instead of straight to the routine.
//
// What each side does: pugixml's load_buffer copies the bytes into its own
// buffer and builds its document in it: a node for every element with its
// name, and the element's text (to XML there are no attributes here) kept
// in place as a text node, its line ends normalised and its entities
// decoded as it goes (pugixml's default options). Our side reads every element,
// its tag name into a string and its text (carriage returns made spaces,
// line feeds dropped) into the body buffer, then splits that text into its
// four pairs and hands each, as a name string and a value string, to the
// handler: more than pugixml does with the same bytes, since pugixml never
// looks inside the text.
double ThreadSeconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void BM_ParserAgainstPugixml(benchmark::State& state) {
  const std::string bytes = platform::ReadWholeFile(Game().Level(state.range(0)));
  platform::TMemoryStream stream(bytes);
  pugi::xml_document document;
  PairCounter counter;
  double ours = 0, oursByOnAttribute = 0, theirs = 0;
  for (auto _ : state) {
    const double t0 = ThreadSeconds();
    stream.SetPosition(0);
    if (ParseAll(stream, counter) != state.range(0)) state.SkipWithError("wrong element count");
    const double t1 = ThreadSeconds();
    if (!document.load_buffer(bytes.data(), bytes.size()))
      state.SkipWithError("pugixml refused the level");
    const double t2 = ThreadSeconds();
    stream.SetPosition(0);
    if (ParseAll(stream, counter, true) != state.range(0))
      state.SkipWithError("wrong element count");
    const double t3 = ThreadSeconds();
    ours += t1 - t0;
    theirs += t2 - t1;
    oursByOnAttribute += t3 - t2;
  }
  if (counter.pairs != 2 * 4 * state.range(0) * state.iterations())
    state.SkipWithError("wrong pair count");
  const double megabytes =
      static_cast<double>(bytes.size()) * static_cast<double>(state.iterations()) / 1e6;
  state.counters["parser_MB/s"] = megabytes / ours;
  state.counters["pugixml_MB/s"] = megabytes / theirs;
  state.counters["parser/pugixml"] = theirs / ours;
  state.counters["OnAttribute/pugixml"] = theirs / oursByOnAttribute;
}

// The same over the four shipped levels, a few hundred elements each, as a
// player's game reads them: each side reads all four in its turn.
void BM_ShippedLevelsAgainstPugixml(benchmark::State& state) {
  std::vector<std::string> bytes;
  std::vector<std::unique_ptr<platform::TMemoryStream>> streams;
  int64_t elements = 0, size = 0;
  pugi::xml_document document;
  for (int n = 1; n <= 4; ++n) {
    bytes.push_back(platform::ReadWholeFile(ASSETS_DIR "/level" + std::to_string(n)));
    streams.push_back(std::make_unique<platform::TMemoryStream>(bytes.back()));
    document.load_buffer(bytes.back().data(), bytes.back().size());
    const auto children = document.children();
    elements += std::distance(children.begin(), children.end());
    size += static_cast<int64_t>(bytes.back().size());
  }
  PairCounter counter;
  const auto parseAll = [&](bool byOnAttribute) {
    int64_t read = 0;
    for (auto& stream : streams) {
      stream->SetPosition(0);
      read += ParseAll(*stream, counter, byOnAttribute);
    }
    return read;
  };
  double ours = 0, oursByOnAttribute = 0, theirs = 0;
  for (auto _ : state) {
    const double t0 = ThreadSeconds();
    if (parseAll(false) != elements) state.SkipWithError("wrong element count");
    const double t1 = ThreadSeconds();
    for (const std::string& level : bytes)
      if (!document.load_buffer(level.data(), level.size()))
        state.SkipWithError("pugixml refused a level");
    const double t2 = ThreadSeconds();
    if (parseAll(true) != elements) state.SkipWithError("wrong element count");
    const double t3 = ThreadSeconds();
    ours += t1 - t0;
    theirs += t2 - t1;
    oursByOnAttribute += t3 - t2;
  }
  if (counter.pairs != 2 * 4 * elements * state.iterations())
    state.SkipWithError("wrong pair count");
  const double megabytes =
      static_cast<double>(size) * static_cast<double>(state.iterations()) / 1e6;
  state.counters["parser_MB/s"] = megabytes / ours;
  state.counters["pugixml_MB/s"] = megabytes / theirs;
  state.counters["parser/pugixml"] = theirs / ours;
  state.counters["OnAttribute/pugixml"] = theirs / oursByOnAttribute;
}

// The whole load: file, parser, every object built and placed, as
// TGameManager::LoadLevel does it past its count of the objects (which
// refuses levels of these sizes in the game).
void BM_LoadLevel(benchmark::State& state) {
  BenchGame& game = Game();
  const std::string& name = game.Level(state.range(0));
  TGameManager& manager = game.Manager();
  manager.objects->FreeAll();
  for (auto _ : state) {
    platform::TFileStream stream(name, platform::fmOpenRead | platform::fmShareDenyWrite);
    ParseLevelInto(stream, *manager.objects);
    state.PauseTiming();
    if (manager.objects->Count() != state.range(0)) state.SkipWithError("wrong object count");
    manager.objects->FreeAll();
    state.ResumeTiming();
  }
  state.counters["objects/s"] = benchmark::Counter(static_cast<double>(state.range(0)),
                                                   benchmark::Counter::kIsIterationInvariantRate);
}

// Parts of one object's construction, one object per iteration.
void BM_ReadPictureFile(benchmark::State& state) {
  Game();
  for (auto _ : state) benchmark::DoNotOptimize(platform::LoadBitmapFile("Image\\trava.bmp"));
}

void BM_OpenPictureFile(benchmark::State& state) {
  Game();
  for (auto _ : state) {
    platform::TFileStream file("Image\\trava.bmp",
                               platform::fmOpenRead | platform::fmShareDenyWrite);
    benchmark::DoNotOptimize(file.Size());
  }
}

void BM_CreateGrass(benchmark::State& state) {
  TGameManager& manager = Game().Manager();
  manager.objects->FreeAll();
  int64_t made = 0;
  for (auto _ : state) {
    manager.objects->AddObject(new TGrass());
    if (++made == 100000) {
      state.PauseTiming();
      manager.objects->FreeAll();
      made = 0;
      state.ResumeTiming();
    }
  }
  manager.objects->FreeAll();
}

void BM_FreeObjects(benchmark::State& state) {
  TGameManager& manager = Game().Manager();
  manager.objects->FreeAll();
  for (auto _ : state) {
    state.PauseTiming();
    for (int64_t i = 0; i < state.range(0); ++i) manager.objects->AddObject(new TGrass());
    state.ResumeTiming();
    manager.objects->FreeAll();
  }
  state.counters["objects/s"] = benchmark::Counter(static_cast<double>(state.range(0)),
                                                   benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_ParseMemory)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseFile)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PugixmlLoadBuffer)
    ->Arg(1000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParserAgainstPugixml)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShippedLevelsAgainstPugixml)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadLevel)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadLevel)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPictureFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenPictureFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CreateGrass)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FreeObjects)->Arg(100000)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
