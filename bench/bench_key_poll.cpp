// What a key poll costs on the real back end: the physical keyboard asked
// for at every call (one round trip to the X server), one key and the five
// keys a frame step of play polls (the four arrows and Escape), alone and
// inside a frame step, whose polls share one reading. For scale,
// SDL's own keyboard state, which is a table lookup but follows events and
// focus rather than the keyboard, and an empty frame (clear and swap).
//
// Run: DISPLAY=:NN build/bin/bench_key_poll --benchmark_repetitions=5
// --benchmark_report_aggregates_only=true (an X display is needed)
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "game_layout.h"
#include "platform/Forms.h"
#include "platform/sdl/SdlBackend.h"

namespace {

using namespace platform;

class EmptyForm : public TForm {
 public:
  EmptyForm() {
    testsupport::LikeMainForm(*this, viewer);
    RegisterViewer(&viewer);
  }
  TGLSceneViewer viewer;
};

TSdlBackend* Backend(std::string& error) {
  static std::unique_ptr<TSdlBackend> backend;
  static std::unique_ptr<EmptyForm> form;
  static std::string startError;
  if (!backend && startError.empty()) {
    try {
      backend = std::make_unique<TSdlBackend>();
      form = std::make_unique<EmptyForm>();
      backend->OpenWindow(*form);
    } catch (const std::exception& e) {
      backend.reset();
      startError = e.what();
    }
  }
  error = startError;
  return backend.get();
}

#define NEED_BACKEND(state)                                  \
  std::string error;                                         \
  TSdlBackend* backend = Backend(error);                     \
  if (!backend) {                                            \
    (state).SkipWithError(("no display: " + error).c_str()); \
    return;                                                  \
  }

void BM_PollOneKey(benchmark::State& state) {
  NEED_BACKEND(state);
  for (auto _ : state) benchmark::DoNotOptimize(backend->IsKeyDown(VK_UP));
}
BENCHMARK(BM_PollOneKey);

void BM_PollAFramesKeys(benchmark::State& state) {
  NEED_BACKEND(state);
  for (auto _ : state) {
    for (int key : {VK_UP, VK_DOWN, VK_RIGHT, VK_LEFT, VK_ESCAPE})
      benchmark::DoNotOptimize(backend->IsKeyDown(key));
  }
}
BENCHMARK(BM_PollAFramesKeys);

// The same five polls inside a frame step, as the game makes them.
void BM_PollAFramesKeysInOneStep(benchmark::State& state) {
  NEED_BACKEND(state);
  for (auto _ : state) {
    backend->BeginKeyPolls();
    for (int key : {VK_UP, VK_DOWN, VK_RIGHT, VK_LEFT, VK_ESCAPE})
      benchmark::DoNotOptimize(backend->IsKeyDown(key));
    backend->EndKeyPolls();
  }
}
BENCHMARK(BM_PollAFramesKeysInOneStep);

void BM_SdlKeyboardStateFiveKeys(benchmark::State& state) {
  NEED_BACKEND(state);
  for (auto _ : state) {
    SDL_PumpEvents();
    const Uint8* keys = SDL_GetKeyboardState(nullptr);
    for (SDL_Scancode key : {SDL_SCANCODE_UP, SDL_SCANCODE_DOWN, SDL_SCANCODE_RIGHT,
                             SDL_SCANCODE_LEFT, SDL_SCANCODE_ESCAPE})
      benchmark::DoNotOptimize(keys[key]);
  }
}
BENCHMARK(BM_SdlKeyboardStateFiveKeys);

void BM_EmptyFrame(benchmark::State& state) {
  NEED_BACKEND(state);
  EmptyForm form;
  for (auto _ : state) backend->Render(form);
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
