// The level checker at 1,000, 100,000 and 1,000,000 elements, on levels
// written by the game's own writer (rows of grass and asphalt of eight
// kinds with a lantern and a passer-by now and then), in a temporary data
// folder with the game's pictures. A clean level: every element is parsed,
// located and applied, no message is made. A second run has one mistake in
// every hundred elements, so the cost of reporting shows too.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "LevelCheck.h"
#include "street_level.h"
#include "temp_dir.h"
#include "uGameManager.h"

namespace fs = std::filesystem;

namespace {

class BenchData {
 public:
  BenchData() {
    fs::create_directory_symlink(fs::path(ASSETS_DIR) / "Image", fs::path(dir_.Path()) / "Image");
  }

  const std::string& Level(int64_t elements, bool mistakes) {
    auto& level = levels_[{elements, mistakes}];
    if (level.empty()) level = testsupport::StreetLevelText(elements, mistakes);
    return level;
  }

 private:
  testsupport::TempWorkDir dir_;
  leveltools::TLevelWorld world_;  // for the writer's objects
  std::map<std::pair<int64_t, bool>, std::string> levels_;
};

BenchData& Data() {
  static BenchData data;
  return data;
}

void CheckLevel(benchmark::State& state, bool mistakes) {
  const std::string& level = Data().Level(state.range(0), mistakes);
  leveltools::TLevelChecker checker;
  for (auto _ : state) {
    const leveltools::TCheckResult result = checker.Check(level);
    int count = 0;
    for (const auto& kind : result.kinds) count += kind.count;
    if (count != state.range(0)) state.SkipWithError("wrong element count");
    // A clean level larger than a level may be has the one error that says so.
    const int limitErrors = state.range(0) > kMaxLevelObjects ? 1 : 0;
    if (mistakes ? result.errors <= limitErrors : result.errors != limitErrors)
      state.SkipWithError("wrong verdict");
    benchmark::DoNotOptimize(result.messages.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(level.size()) * state.iterations());
  state.counters["elements/s"] = benchmark::Counter(static_cast<double>(state.range(0)),
                                                    benchmark::Counter::kIsIterationInvariantRate);
}

void BM_CheckCleanLevel(benchmark::State& state) { CheckLevel(state, false); }
void BM_CheckLevelWithMistakes(benchmark::State& state) { CheckLevel(state, true); }

BENCHMARK(BM_CheckCleanLevel)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckLevelWithMistakes)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
