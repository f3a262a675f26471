// What the game's own message box costs to open: its picture (layout and
// painting of "Уровень 2", with the glyphs already rendered, and the first
// box of a run, which also finds the font files and renders the glyphs),
// and the window over the game window, mapped with the focus and closed again.
//
// Run: DISPLAY=:NN build/bin/bench_message_box --benchmark_repetitions=5
// --benchmark_report_aggregates_only=true (an X display is needed for the window)
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/Classes.h"
#include "platform/Forms.h"
#include "platform/sdl/MessageBoxPainter.h"
#include "platform/sdl/SdlBackend.h"
#include "platform/sdl/x11/SdlMessageBox.h"

namespace {

using namespace platform;

const std::string& LevelText() {
  static const std::string text = Utf8ToAnsi("Уровень 2");
  return text;
}

void BM_PaintLevelBox(benchmark::State& state) {
  TMessageBoxPainter painter;
  painter.Paint(painter.Layout("main", LevelText(), TMessageKind::Information, 1280, 1024),
                TButtonLook::Normal);
  for (auto _ : state) {
    const TMessageBoxLayout layout =
        painter.Layout("main", LevelText(), TMessageKind::Information, 1280, 1024);
    benchmark::DoNotOptimize(painter.Paint(layout, TButtonLook::Normal));
  }
}
BENCHMARK(BM_PaintLevelBox)->Unit(benchmark::kMicrosecond);

void BM_FirstBoxPicture(benchmark::State& state) {
  for (auto _ : state) {
    TMessageBoxPainter painter;
    const TMessageBoxLayout layout =
        painter.Layout("main", LevelText(), TMessageKind::Information, 1280, 1024);
    benchmark::DoNotOptimize(painter.Paint(layout, TButtonLook::Normal));
  }
}
BENCHMARK(BM_FirstBoxPicture)->Unit(benchmark::kMillisecond);

class EmptyForm : public TForm {
 public:
  EmptyForm() {
    Left = 192;
    Top = 114;
    ClientWidth = 688;
    ClientHeight = 446;
    BorderStyle = bsNone;
    viewer.Width = 688;
    viewer.Height = 446;
    RegisterViewer(&viewer);
  }
  TGLSceneViewer viewer;
};

void BM_OpenAndCloseBoxWindow(benchmark::State& state) {
  std::unique_ptr<TSdlBackend> backend;
  EmptyForm form;
  try {
    backend = std::make_unique<TSdlBackend>();
    backend->OpenWindow(form);
  } catch (const std::exception& e) {
    state.SkipWithError((std::string("no display: ") + e.what()).c_str());
    return;
  }
  TMessageBoxPainter painter;
  for (auto _ : state) {
    TSdlMessageBox box(backend->Window(), painter, "main", LevelText(), TMessageKind::Information);
    benchmark::DoNotOptimize(box.Window());
  }
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}
BENCHMARK(BM_OpenAndCloseBoxWindow)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
