// How the demo ends when it cannot run: exit code 1, no crash, and for a
// missing model a line on standard error that names the file.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "showreel_fixture.h"

namespace showreeltest {
namespace {

struct FailureCase {
  std::string name;
  ShowreelRun::Options options;
  // Standard error must mention this, if not empty.
  std::string message;
  // Whether the engine started (it greets on standard output as it does).
  bool engineStarted;
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

// A display number with no server behind it.
std::string DeadDisplay() {
  char socket[64], display[16];
  for (int n = 1990;; ++n) {
    std::snprintf(socket, sizeof socket, "/tmp/.X11-unix/X%d", n);
    if (!std::filesystem::exists(socket)) {
      std::snprintf(display, sizeof display, ":%d", n);
      return display;
    }
  }
}

class ShowreelFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(ShowreelFailure, EndsWithExitCodeOne) {
  const FailureCase& c = GetParam();
  ShowreelRun demo(c.options);
  EXPECT_EQ(demo.Process().WaitForExit(30s), std::optional<int>(1)) << demo.Stderr();
  if (!c.message.empty()) {
    EXPECT_NE(demo.Stderr().find(c.message), std::string::npos) << demo.Stderr();
  }
  EXPECT_EQ(demo.Stdout().find("Irrlicht Engine") != std::string::npos, c.engineStarted)
      << demo.Stdout();
}

ShowreelRun::Options WithVariable(const std::string& name, std::optional<std::string> value) {
  ShowreelRun::Options options;
  options.environment[name] = std::move(value);
  return options;
}

ShowreelRun::Options Without(const std::string& asset) {
  ShowreelRun::Options options;
  options.missingAssets.push_back(asset);
  return options;
}

ShowreelRun::Options Cut(const std::string& asset, size_t size) {
  ShowreelRun::Options options;
  options.cutAssets[asset] = size;
  return options;
}

// `asset` replaced by a file of the tests' own.
ShowreelRun::Options Replaced(const std::string& asset, const std::string& file) {
  ShowreelRun::Options options;
  options.missingAssets.push_back(asset);
  options.prepare = [asset, file](const testsupport::TempDir& dir) {
    std::filesystem::copy_file(file, dir.File(asset));
  };
  return options;
}

INSTANTIATE_TEST_SUITE_P(
    Showreel, ShowreelFailure,
    testing::Values(
        // The disk driver cannot open a file in a folder that does not exist.
        FailureCase{"NoAudioOutput",
                    WithVariable("SDL_DISKAUDIOFILE", "/nonexistent-folder/sound.raw"), "", false},
        FailureCase{"NoDisplay", WithVariable("DISPLAY", std::nullopt), "", true},
        FailureCase{"DisplayWithoutServer", WithVariable("DISPLAY", DeadDisplay()), "", true},
        FailureCase{"NoB3dModel", Without("ninja.b3d"), "ninja.b3d", true},
        FailureCase{"NoMd2Model", Without("sydney.md2"), "sydney.md2", true},
        // Cut short, these would hang (B3D) or crash (MD2) the engine's loaders.
        FailureCase{"CutB3dModel", Cut("ninja.b3d", 2000), "cannot load the model \"ninja.b3d\"",
                    true},
        FailureCase{"CutMd2Model", Cut("sydney.md2", 3000), "cannot load the model \"sydney.md2\"",
                    true},
        // Found by fuzzing: its weights name vertices the engine never read,
        // and its loader crashed on them.
        FailureCase{
            "FuzzedB3dModel",
            Replaced("ninja.b3d", SOURCE_DIR "/tests/showreel/data/b3d_bone_null.b3d"),
            "cannot load the model \"ninja.b3d\": a BONE chunk names a vertex that is not there\n",
            true}),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

}  // namespace
}  // namespace showreeltest
