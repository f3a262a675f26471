// Start-up and level start of the real game as the player sees them, each
// against a yardstick taken in the same run, since this kind of machine is
// shared and its absolute times are noise:
//
// - BM_StartToFirstFrame: from the exec of a program to its first buffer
//   swap, the game (in a working folder with the shipped files linked, as
//   ./play runs it) against `empty_window`, which only opens the game's
//   window with the same OpenGL context and clears it. The two are started
//   in turn; "ratio" is the game's total over the empty window's.
// - BM_LevelStartGap: the game started, the menu waited for on the screen,
//   the start button clicked through XTEST; "gap_ms" is the longest time
//   between two frames from the click until the level has run a second,
//   beside the menu's usual frame time ("menu_frame_ms"); with the shipped
//   level 1, and with a level of the most objects a level may hold.
//
// Frames are timed by swap_times.so, loaded into both programs with
// LD_PRELOAD: it notes every buffer swap in a file, on the monotonic clock
// this process reads too.
//
// Run: DISPLAY=:NN build/bin/bench_startup --benchmark_repetitions=3
// (an X display is needed, as under ./check's Xvfb; without one the
// benchmarks are skipped)
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "main_run.h"
#include "process.h"
#include "temp_dir.h"
#include "uGameManager.h"
#include "wait.h"

namespace {

using namespace std::chrono_literals;

int64_t NowNs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

double Ms(int64_t ns) { return static_cast<double>(ns) / 1e6; }

// The swaps noted so far, in order.
std::vector<int64_t> ReadSwaps(const std::string& path) {
  std::vector<int64_t> swaps;
  std::ifstream in(path);
  std::string line;
  // A line is written whole by one write(): a partial one cannot be seen.
  while (std::getline(in, line))
    if (!line.empty()) swaps.push_back(std::stoll(line));
  return swaps;
}

std::map<std::string, std::optional<std::string>> MeteredEnvironment(const std::string& swapsFile) {
  return {{"LANG", "C.UTF-8"},
          {"SDL_VIDEODRIVER", "x11"},
          {"SDL_AUDIODRIVER", "dummy"},
          {"LD_PRELOAD", SWAP_TIMES_LIB},
          {"SWAP_TIMES_OUT", swapsFile}};
}

// Starts `argv` in `folder` and returns the time from just before the start
// to its first buffer swap; nothing when no frame came within 30 s. The
// program is killed before this returns.
std::optional<int64_t> TimeToFirstSwap(const std::vector<std::string>& argv,
                                       const testsupport::TempDir& folder) {
  const std::string swapsFile = folder.File("swaps.txt");
  std::remove(swapsFile.c_str());
  testsupport::ChildProcess::Options run;
  run.argv = argv;
  run.workingDirectory = folder.Path();
  run.environment = MeteredEnvironment(swapsFile);
  run.stderrFile = folder.File("stderr.txt");
  const int64_t start = NowNs();
  testsupport::ChildProcess program(run);
  std::vector<int64_t> swaps;
  const bool drawn = testsupport::WaitUntil(
      [&] {
        swaps = ReadSwaps(swapsFile);
        return !swaps.empty() || !program.Running();
      },
      30s, 2ms);
  if (!drawn || swaps.empty()) return std::nullopt;
  return swaps.front() - start;
}

bool HaveDisplay(benchmark::State& state) {
  testsupport::XTestInput input;
  if (input.Available()) return true;
  state.SkipWithError("no display with XTEST (set DISPLAY)");
  return false;
}

void BM_StartToFirstFrame(benchmark::State& state) {
  if (!HaveDisplay(state)) return;
  testsupport::TempDir emptyFolder, gameFolder;
  gameFolder.LinkEntriesOf(ASSETS_DIR, {"Save"});
  std::ofstream(gameFolder.File("Save"), std::ios::binary) << "1\r\n";
  int64_t emptyTotal = 0, gameTotal = 0;
  int runs = 0;
  for (auto _ : state) {
    std::optional<int64_t> empty = TimeToFirstSwap({EMPTY_WINDOW_BIN}, emptyFolder);
    std::optional<int64_t> game = TimeToFirstSwap({MAIN_BIN}, gameFolder);
    if (!empty || !game) {
      state.SkipWithError(!empty ? "the empty window drew no frame" : "the game drew no frame");
      return;
    }
    state.SetIterationTime(static_cast<double>(*game) / 1e9);
    emptyTotal += *empty;
    gameTotal += *game;
    ++runs;
  }
  state.counters["empty_ms"] = Ms(emptyTotal) / runs;
  state.counters["main_ms"] = Ms(gameTotal) / runs;
  state.counters["ratio"] = static_cast<double>(gameTotal) / static_cast<double>(emptyTotal);
}
BENCHMARK(BM_StartToFirstFrame)->Iterations(6)->UseManualTime()->Unit(benchmark::kMillisecond);

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// A street of `objects` objects, rows of 26 one unit apart as the shipped
// levels lay them out: grass on the verges, asphalt between, a lantern and a
// passer-by in each row.
std::string StreetOf(int64_t objects) {
  std::string text;
  char element[160];
  for (int64_t i = 0; i < objects; ++i) {
    const int64_t row = i / 26, column = i % 26;
    const char* kind = column < 3 || (column >= 21 && column < 24) ? "GRASS"
                       : column < 21                               ? "ASFALT"
                       : column == 24                              ? "LIGHT"
                                                                   : "CITIZEN";
    const double x = column < 24 ? static_cast<double>(column) - 11.5 : column == 24 ? -3.5 : 0.5;
    std::snprintf(element, sizeof element,
                  "<%s>\r\nPosX= \"%.2f\"\r\nPosY= \"%.2f\"\r\nType= \"%d.00\"\r\n"
                  "Roll= \"0.00\"\r\n</%s>\r\n",
                  kind, x, static_cast<double>(row) - 13.5, 1 + static_cast<int>(column % 3), kind);
    text += element;
  }
  return text;
}

void BM_LevelStartGap(benchmark::State& state) {
  if (!HaveDisplay(state)) return;
  // Level 1 as shipped, or a street of that many objects in its place.
  std::map<std::string, std::string> level;
  if (state.range(0) > 0) level["level1"] = StreetOf(state.range(0));
  double gapTotal = 0, menuFrameTotal = 0, levelFrameTotal = 0;
  int runs = 0;
  for (auto _ : state) {
    const std::string swapsFile =
        testing::TempDir() + "bench_startup_swaps_" + std::to_string(::getpid()) + ".txt";
    std::remove(swapsFile.c_str());
    maintest::MainRun game("1\r\n", level, {}, MeteredEnvironment(swapsFile));
    if (!game.WaitForWindow(30s)) {
      state.SkipWithError("the game's window did not appear");
      return;
    }
    // Past the splash, the menu: its captions are drawn.
    if (!game.WaitForPicture("the menu", maintest::MenuShown, 30s)) {
      state.SkipWithError("the menu did not appear");
      return;
    }
    const int64_t click = NowNs();
    game.ClickAt(maintest::kStartX, maintest::kStartY);
    // A second of the level after the click, in frames.
    std::vector<int64_t> swaps;
    const bool played = testsupport::WaitUntil(
        [&] {
          swaps = ReadSwaps(swapsFile);
          return (!swaps.empty() && swaps.back() > click + 1000000000) || !game.Process().Running();
        },
        30s, 10ms);
    if (!played || !game.Process().Running()) {
      state.SkipWithError("the game stopped drawing after the click");
      return;
    }
    const auto inLevel = [](const testsupport::Screenshot& s) { return !maintest::MenuShown(s); };
    if (!game.WaitForPicture("the level", inLevel, 5s)) {
      state.SkipWithError("the click did not start the level");
      return;
    }
    int64_t gap = 0;
    std::vector<double> menuFrames, levelFrames;
    for (size_t i = 1; i < swaps.size(); ++i) {
      const int64_t from = swaps[i - 1], to = swaps[i];
      if (to <= click) {
        menuFrames.push_back(Ms(to - from));
      } else {
        gap = std::max(gap, to - from);
        if (from > click) levelFrames.push_back(Ms(to - from));
      }
    }
    std::remove(swapsFile.c_str());
    state.SetIterationTime(static_cast<double>(gap) / 1e9);
    gapTotal += Ms(gap);
    menuFrameTotal += Median(menuFrames);
    levelFrameTotal += Median(levelFrames);
    ++runs;
  }
  state.counters["gap_ms"] = gapTotal / runs;
  state.counters["menu_frame_ms"] = menuFrameTotal / runs;
  state.counters["level_frame_ms"] = levelFrameTotal / runs;
}
// The shipped level 1, and a level of the most objects the game takes.
BENCHMARK(BM_LevelStartGap)
    ->Arg(0)
    ->Arg(kMaxLevelObjects)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
