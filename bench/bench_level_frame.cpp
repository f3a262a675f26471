// A frame of the real game in level 1, against the least work that shows a
// picture filling the same window. Both are drawn in one window, one after
// the other in every iteration, so the machine's load weighs on them alike.
//
//   floor: clear, one full-window quad of a 64 x 64 texture repeated four
//          times (linear filter, alpha test in the shader), swap
//   level: the game's form with level 1 loaded from the shipped assets, a
//          few seconds into the level: one frame step (passers-by walk
//          down), drawn by the renderer, swap. In "walking:0" the player
//          stands still, so the camera does; in "walking:1" the player
//          walks up the street and the camera follows (the player is put
//          back at the start before the camera would stop following).
//          "keep:0" draws every frame whole, for comparison: no picture of
//          the street's still part is kept between frames
//   reduced floor: as the floor, but a 128 x 128 texture repeated once per
//          68.8 pixels, as the street's tiles are shown, so that it is
//          reduced through its mipmaps (linear within and between levels):
//          the least work that shows a street of such tiles
//
// "level/reduced_floor" is the level frame against the reduced floor, in
// processor time. The "level/floor" counter is the ratio of their summed wall times, and
// "level/floor_cpu" that of the processor time the whole process spent on
// them (Mesa's rasterizer threads included): the second hardly moves when
// other programs load the machine. "kept" is the share of level frames that
// drew the street's still part from the picture kept between frames. The
// reported time is the level frame's.
//
// Run: DISPLAY=:NN build/bin/bench_level_frame --benchmark_repetitions=5
// (an X display is needed)
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/Forms.h"
#include "platform/sdl/GlApi.h"
#include "platform/sdl/SdlBackend.h"
#include "uGameManager.h"
#include "uGameObjects.h"
#include "uMain.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double ProcessSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The game in level 1 on the SDL back end, in a scratch folder holding links
// to the shipped assets.
class LevelOnScreen {
 public:
  LevelOnScreen() {
    char pattern[] = "/tmp/bench-level-frame-XXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("cannot make a scratch folder");
    folder_ = pattern;
    for (const fs::directory_entry& entry : fs::directory_iterator(ASSETS_DIR))
      if (entry.path().filename() != "Save")
        fs::create_symlink(entry.path(), folder_ / entry.path().filename());
    fs::copy_file(fs::path(ASSETS_DIR) / "Save", folder_ / "Save");
    previous_ = fs::current_path();
    fs::current_path(folder_);

    backend_ = std::make_unique<platform::TSdlBackend>();
    application_ = std::make_unique<platform::TApplication>(*backend_);
    platform::Application->Initialize();
    platform::Application->CreateForm(mainForm);
    if (!mainForm || !mainForm->manager) throw std::runtime_error("the game did not start");
    mainForm->panel.Visible = false;  // past the splash
    mainForm->manager->StartGame();
    // A few seconds into the level: passers-by on their way, textures made.
    for (int i = 0; i < 180; ++i) {
      mainForm->manager->Progress(1.0f / 60);
      backend_->Render(*mainForm);
    }
  }

  ~LevelOnScreen() {
    application_.reset();
    backend_.reset();
    std::error_code ignored;
    fs::current_path(previous_, ignored);
    fs::remove_all(folder_, ignored);
  }

  platform::TSdlBackend& Backend() { return *backend_; }
  const platform::TForm& Form() const { return *mainForm; }

  // One frame of play: a step of 1/60 s, the player walking up the street
  // or standing, then the frame drawn. The level starts again before its
  // passers-by have all gone by.
  void Frame(bool walking) {
    TGameManager& manager = *mainForm->manager;
    if (++frames_ % kFramesPerGame == 0) manager.StartGame();
    if (walking && manager.player) {
      float y = manager.player->Y() + kStep;
      manager.player->SetY(y > kWalkBackAt ? kPlayerStartY : y);
    }
    manager.Progress(kStep);
    backend_->Render(*mainForm);
  }

 private:
  static constexpr float kStep = 1.0f / 60;
  static constexpr int kFramesPerGame = 3600;
  // The camera stops following once it has passed Y 4, two above the player.
  static constexpr float kWalkBackAt = 1.5f;
  fs::path folder_, previous_;
  long frames_ = 0;
  std::unique_ptr<platform::TSdlBackend> backend_;
  std::unique_ptr<platform::TApplication> application_;
};

// The floor frame, with its own GL objects; it leaves the program, vertex
// array, texture and sampler bindings for the renderer to set again.
class QuadFloor {
 public:
  // A `size` x `size` texture repeated `across` times over the window's
  // width (and as often over its height as keeps it square).
  QuadFloor(int size, float across, GLint minFilter) : size_(size), across_(across) {
    const char* vs =
        "out vec2 uv;\nvoid main() {\n"
        "  vec2 p = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));\n"
        "  uv = p;\n  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);\n}\n";
    const char* fs =
        "in vec2 uv;\nuniform sampler2D t;\nout vec4 o;\n"
        "uniform vec2 repeats;\n"
        "void main() { vec4 c = texture(t, uv * repeats); if (c.a < 0.5) discard; o = c; }\n";
    program_ = platform::gl::BuildProgram(vs, fs);
    glGenVertexArrays(1, &vao_);
    repeatsLocation_ = glGetUniformLocation(program_, "repeats");
    std::vector<uint8_t> texels(static_cast<size_t>(size) * size * 4);
    for (int i = 0; i < size * size; ++i) {
      texels[i * 4] = static_cast<uint8_t>(i * 7);
      texels[i * 4 + 1] = static_cast<uint8_t>(i * 3);
      texels[i * 4 + 2] = static_cast<uint8_t>(i);
      texels[i * 4 + 3] = 255;
    }
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 texels.data());
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
  }
  ~QuadFloor() {
    glDeleteTextures(1, &texture_);
    glDeleteVertexArrays(1, &vao_);
    glDeleteProgram(program_);
  }

  void Draw(SDL_Window* window) {
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(window, &width, &height);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glViewport(0, 0, width, height);
    glClearColor(0.94f, 0.94f, 0.94f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glUseProgram(program_);
    glBindVertexArray(vao_);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glBindSampler(0, 0);
    glUniform2f(repeatsLocation_, across_,
                across_ * static_cast<float>(height) / static_cast<float>(width));
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    SDL_GL_SwapWindow(window);
  }

 private:
  int size_;
  float across_;
  GLuint program_ = 0, vao_ = 0, texture_ = 0;
  GLint repeatsLocation_ = -1;
};

void BM_LevelFrameAgainstQuadFloor(benchmark::State& state) {
  const bool walking = state.range(0) != 0, keep = state.range(1) != 0;
  static std::unique_ptr<LevelOnScreen> game;
  static std::string error;
  if (!game && error.empty()) {
    try {
      game = std::make_unique<LevelOnScreen>();
    } catch (const std::exception& e) {
      error = e.what();
    }
  }
  if (!game) {
    state.SkipWithError(("no level on screen: " + error).c_str());
    return;
  }
  // 64 texels over 172 pixels: enlarged, as the floor meter's quad. 128
  // texels over 68.8 pixels: the game's tiles.
  QuadFloor floor(64, 4, GL_NEAREST_MIPMAP_LINEAR), reducedFloor(128, 10, GL_LINEAR_MIPMAP_LINEAR);
  SDL_Window* window = game->Backend().Window();
  game->Backend().SetKeepingStill(keep);
  for (int i = 0; i < 30; ++i) {
    floor.Draw(window);
    reducedFloor.Draw(window);
    game->Frame(walking);
  }
  double floorSeconds = 0, levelSeconds = 0, floorCpu = 0, levelCpu = 0, reducedCpu = 0, kept = 0;
  for (auto _ : state) {
    double r0 = ProcessSeconds();
    reducedFloor.Draw(window);
    reducedCpu += ProcessSeconds() - r0;
    double c0 = ProcessSeconds();
    Clock::time_point t0 = Clock::now();
    floor.Draw(window);
    Clock::time_point t1 = Clock::now();
    double c1 = ProcessSeconds();
    game->Frame(walking);
    kept += game->Backend().LastFrameStats().stillUse != platform::TStillUse::Whole;
    Clock::time_point t2 = Clock::now();
    double c2 = ProcessSeconds();
    double f = std::chrono::duration<double>(t1 - t0).count();
    double l = std::chrono::duration<double>(t2 - t1).count();
    floorSeconds += f;
    levelSeconds += l;
    floorCpu += c1 - c0;
    levelCpu += c2 - c1;
    state.SetIterationTime(l);
  }
  const platform::TRenderStats& stats = game->Backend().LastFrameStats();
  state.counters["level/floor"] = floorSeconds > 0 ? levelSeconds / floorSeconds : 0;
  state.counters["level/floor_cpu"] = floorCpu > 0 ? levelCpu / floorCpu : 0;
  state.counters["level/reduced_floor"] = reducedCpu > 0 ? levelCpu / reducedCpu : 0;
  state.counters["floor_ms"] =
      state.iterations() ? floorSeconds * 1000 / static_cast<double>(state.iterations()) : 0;
  state.counters["quads"] = stats.quads;
  state.counters["draws"] = stats.drawCalls;
  state.counters["kept"] = state.iterations() ? kept / static_cast<double>(state.iterations()) : 0;
  game->Backend().SetKeepingStill(true);
}

BENCHMARK(BM_LevelFrameAgainstQuadFloor)
    ->ArgNames({"walking", "keep"})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({0, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
