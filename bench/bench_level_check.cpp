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
#include "platform/Classes.h"
#include "uGameObjects.h"

namespace fs = std::filesystem;

namespace {

class BenchData {
 public:
  BenchData() {
    char pattern[] = "/tmp/bench_level_check.XXXXXX";
    if (!::mkdtemp(pattern)) std::abort();
    dir_ = pattern;
    fs::create_directory_symlink(fs::path(ASSETS_DIR) / "Image", dir_ / "Image");
    previous_ = fs::current_path();
    fs::current_path(dir_);
  }
  ~BenchData() {
    fs::current_path(previous_);
    fs::remove_all(dir_);
  }

  const std::string& Level(int64_t elements, bool mistakes) {
    auto& level = levels_[{elements, mistakes}];
    if (level.empty()) level = Generate(elements, mistakes);
    return level;
  }

 private:
  static std::string Generate(int64_t elements, bool mistakes) {
    TGrass grass;
    TAsfalt asfalt(1);
    TLighter lighter;
    TCitizen citizen;
    platform::TStringList lines;
    std::string text;
    uint32_t random = 2024;
    auto next = [&random] { return random = random * 1664525u + 1013904223u; };
    for (int64_t i = 0; i < elements; ++i) {
      const float row = -13.5f + static_cast<float>(i / 24);
      const int column = static_cast<int>(i % 24);
      TGameObject* object;
      if (column == 23) {
        object = &lighter;
        object->SetPosition(-2.88f, row + 0.25f, 0);
      } else if (column == 22) {
        object = &citizen;
        object->SetPosition(static_cast<float>(next() % 1100) / 100.0f - 5.5f, row + 0.35f, 0);
      } else if (column % 2 == 0) {
        object = &grass;
        object->SetPosition(-5.5f + static_cast<float>(column / 2), row, 0);
      } else {
        object = &asfalt;
        object->SetPosition(-5.5f + static_cast<float>(column / 2), row, 0);
        object->TypeNumber = 1 + static_cast<int32_t>(next() % 8);
      }
      if (mistakes && i % 100 == 50) {
        // A misspelt key with a comma: a warning and an error.
        lines.Add("<GRASS>");
        lines.Add("PoxX= \"1,5\"");
        lines.Add("</GRASS>");
      } else {
        object->SaveToLines(lines);
      }
      if (lines.Count() >= 6000) {
        text += lines.Text();
        lines.Clear();
      }
    }
    text += lines.Text();
    return text;
  }

  fs::path dir_, previous_;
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
    if (mistakes != (result.errors > 0)) state.SkipWithError("wrong verdict");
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
