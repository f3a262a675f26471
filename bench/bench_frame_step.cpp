// One frame of the street world: StepAll over lists of 1,000, 100,000 and
// 1,000,000 objects (the player first, then asphalt tiles and passers-by
// alternating), on the headless back end with the up arrow held.
//
// Reported per size:
//   time_per_object  CPU time of one StepAll divided by the number of
//                    objects ("15n" = 15 ns)
//   bytes_per_object growth of the resident set while the list was built,
//                    divided by the number of objects (the pictures are
//                    shared, so this is what each object costs)
//   peak_rss_MB      the process's peak resident set so far (getrusage)
//
// BM_StreamFloor is the yardstick: one plain read, front to back, of as
// many bytes as that many world objects take (their time_per_object is the
// least a pass that touches every object can cost on this machine, now).
// The memory the others running on the machine leave us changes from one
// second to the next: compare the two within one run, with their
// repetitions interleaved.
//
// Run (it works in a temporary directory):
//   build/bin/bench_frame_step --benchmark_repetitions=5
//       --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/Forms.h"
#include "platform/headless/HeadlessBackend.h"
#include "uGameManager.h"
#include "uGameObject.h"
#include "uGameObjectList.h"
#include "uGameObjects.h"
#include "uMain.h"

namespace fs = std::filesystem;

namespace {

// A 4 x 4 24-bit bitmap of one colour.
std::string SmallBitmap(uint8_t r, uint8_t g, uint8_t b) {
  std::string bmp = "BM";
  auto put = [&bmp](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) bmp += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  const uint32_t dataSize = 4 * 12;
  put(54 + dataSize, 4);
  put(0, 4);
  put(54, 4);
  put(40, 4);
  put(4, 4);
  put(4, 4);
  put(1, 2);
  put(24, 2);
  for (int i = 0; i < 6; ++i) put(0, 4);
  for (int i = 0; i < 16; ++i)
    bmp += std::string{static_cast<char>(b), static_cast<char>(g), static_cast<char>(r)};
  return bmp;
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

long ResidentBytes() {
  long pages = 0, resident = 0;
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (f) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * ::sysconf(_SC_PAGESIZE);
}

double PeakRssMB() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;
}

// The game as the program runs it, on the headless back end, in a
// temporary working directory holding the files it reads.
class HeadlessWorld {
 public:
  HeadlessWorld() {
    previous_ = fs::current_path();
    std::string pattern = (fs::temp_directory_path() / "alkash-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    dir_ = pattern;
    fs::current_path(dir_);
    WriteFile(dir_ / "Save", "1\r\n");
    WriteFile(dir_ / "Image/gui/back.bmp", SmallBitmap(1, 2, 3));
    WriteFile(dir_ / "Image/GUI/button.bmp", SmallBitmap(4, 5, 6));
    WriteFile(dir_ / "Image/GUI/buttonActiv.bmp", SmallBitmap(7, 8, 9));
    WriteFile(dir_ / "Image/alkash.bmp", SmallBitmap(200, 0, 0));
    WriteFile(dir_ / "Image/citizen.bmp", SmallBitmap(0, 200, 0));
    WriteFile(dir_ / "Image/asflt1.bmp", SmallBitmap(90, 90, 90));
    application_ = std::make_unique<platform::TApplication>(backend);
    platform::Application->CreateForm(mainForm);
    if (!mainForm || !mainForm->manager) {
      std::fprintf(stderr, "bench_frame_step: the game did not start\n");
      std::abort();
    }
    backend.SetKeyDown(platform::VK_UP, true);
  }
  ~HeadlessWorld() {
    application_->DestroyMainForm();
    application_.reset();
    fs::current_path(previous_);
    fs::remove_all(dir_);
  }

  // Empties the world list and fills it with `count` objects: the player,
  // then tiles and passers-by by turns.
  void Fill(int count) {
    TGameManager& manager = *mainForm->manager;
    manager.player = nullptr;
    manager.objects->FreeAll();
    const long before = ResidentBytes();
    manager.player = static_cast<TAlkash*>(manager.objects->AddObject(new TAlkash()));
    for (int i = 1; i < count; ++i)
      manager.objects->AddObject(i % 2 ? static_cast<TGameObject*>(new TAsfalt(1))
                                       : new TCitizen());
    bytesPerObject = static_cast<double>(ResidentBytes() - before) / count;
    size = count;
  }

  // Puts everything back in place: the objects spread over the street, nine
  // to a row, a few passers-by in the player's reach.
  void Arrange() {
    TGameObjectList& objects = *mainForm->manager->objects;
    objects.Items(0)->SetPosition(0.5f, -10, 0.1f);
    mainForm->Camera->SetY(-10);
    for (int i = 1; i < objects.Count(); ++i)
      objects.Items(i)->SetPosition(static_cast<float>(i % 9) - 4,
                                    static_cast<float>((i / 9) % 200) * 0.5f - 9, 0);
  }

  platform::THeadlessBackend backend;
  int size = 0;
  double bytesPerObject = 0;

 private:
  fs::path previous_, dir_;
  std::unique_ptr<platform::TApplication> application_;
};

HeadlessWorld& World() {
  static HeadlessWorld world;
  return world;
}

// Very short frames, so that however many steps a run takes no passer-by
// walks out (which would change the list being measured); the work of a
// step does not depend on its length.
constexpr float kFrameTime = 1e-5f;

void BM_StepAll(benchmark::State& state) {
  HeadlessWorld& world = World();
  const int count = static_cast<int>(state.range(0));
  if (world.size != count) world.Fill(count);
  world.Arrange();
  TGameObjectList& objects = *mainForm->manager->objects;
  for (auto _ : state) {
    objects.StepAll(kFrameTime);
    benchmark::ClobberMemory();
  }
  if (objects.Count() != count) state.SkipWithError("objects left the list during the run");
  // Seconds (of CPU time) per object per step, shown with an SI prefix.
  state.counters["time_per_object"] =
      benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
  state.counters["bytes_per_object"] = world.bytesPerObject;
  state.counters["peak_rss_MB"] = PeakRssMB();
}

BENCHMARK(BM_StepAll)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

void BM_StreamFloor(benchmark::State& state) {
  const size_t count = static_cast<size_t>(state.range(0));
  const size_t words = count * sizeof(TGameObject) / sizeof(uint64_t);
  std::unique_ptr<uint64_t[]> memory(new uint64_t[words]);
  for (size_t i = 0; i < words; ++i) memory[i] = i;
  for (auto _ : state) {
    uint64_t sum = 0;
    for (size_t i = 0; i < words; ++i) sum += memory[i];
    benchmark::DoNotOptimize(sum);
  }
  state.counters["time_per_object"] =
      benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

BENCHMARK(BM_StreamFloor)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
