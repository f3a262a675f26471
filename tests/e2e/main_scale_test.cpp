// The real game in a scaled window (ALKASH_STREET_SCALE, which the launcher
// sets) on a virtual screen of the test's own, large enough for a 3x window:
// where the window goes, that its picture is the unscaled one with every
// pixel an N x N block, and that the mouse meets the menu's buttons where
// the enlarged picture shows them.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "main_run.h"

namespace maintest {
namespace {

using testsupport::ChildProcess;
using testsupport::RunCommand;
using testsupport::WaitUntil;

constexpr int kScreenWidth = 2400, kScreenHeight = 1600;
// The start button's hit rectangle in game pixels (left and top inclusive).
constexpr int kStartHitLeft = 144, kStartHitTop = 173;
constexpr Rect kStartButton{144, 173, 544, 223};

// A screen of its own (the shared one is 1280 x 1024, too small for the
// scaled windows); DISPLAY names it while the object lives.
class BigScreen {
 public:
  BigScreen() {
    if (const char* old = std::getenv("DISPLAY")) previous_ = old;
    for (int n = 300; n < 400 && !server_; ++n) {
      const std::string number = std::to_string(n);
      if (std::filesystem::exists("/tmp/.X" + number + "-lock") ||
          std::filesystem::exists("/tmp/.X11-unix/X" + number))
        continue;
      ChildProcess::Options options;
      options.argv = {"Xvfb",
                      ":" + number,
                      "-screen",
                      "0",
                      std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24",
                      "-nolisten",
                      "tcp",
                      "-noreset"};
      auto server = std::make_unique<ChildProcess>(options);
      ::setenv("DISPLAY", (":" + number).c_str(), 1);
      WaitUntil([&] { return !server->Running() || RunCommand({"xdpyinfo"}).exitCode == 0; }, 10s,
                50ms);
      // Another server may have taken the number meanwhile: ours must be the one up.
      if (server->Running() && RunCommand({"xdpyinfo"}).exitCode == 0)
        server_ = std::move(server);
      else if (server->Running())
        Stop(*server);
    }
    if (!server_) Restore();
  }
  ~BigScreen() {
    if (server_) Stop(*server_);
    Restore();
  }
  BigScreen(const BigScreen&) = delete;
  BigScreen& operator=(const BigScreen&) = delete;

  bool Up() const { return server_ != nullptr; }

 private:
  // SIGTERM lets the server remove its lock file.
  static void Stop(ChildProcess& server) {
    ::kill(server.Pid(), SIGTERM);
    server.WaitForExit(5s);
  }
  void Restore() const {
    if (previous_.empty())
      ::unsetenv("DISPLAY");
    else
      ::setenv("DISPLAY", previous_.c_str(), 1);
  }

  std::string previous_;
  std::unique_ptr<ChildProcess> server_;
};

// The shipped first level without its passers-by: with the player standing,
// every frame of it is the same but for the score.
std::string StillLevel() {
  std::ifstream in(std::string(ASSETS_DIR) + "/level1", std::ios::binary);
  std::stringstream whole;
  whole << in.rdbuf();
  std::string level = whole.str(), out;
  size_t at = 0;
  while (true) {
    const size_t open = level.find("<CITIZEN>", at);
    out += level.substr(at, open == std::string::npos ? std::string::npos : open - at);
    if (open == std::string::npos) break;
    const size_t close = level.find("</CITIZEN>", open);
    if (close == std::string::npos) break;
    at = level.find('\n', close);
    at = at == std::string::npos ? level.size() : at + 1;
  }
  return out;
}

// The game's own picture inside a window picture: the pixel at the top-left
// of every `scale` x `scale` block from (left, top). `mixed` gets how many
// window pixels differ from their block's first (0 for a nearest
// enlargement).
Screenshot Reduced(const Screenshot& shot, int scale, int left, int top, int* mixed = nullptr) {
  if (shot.Width() < left + kWidth * scale || shot.Height() < top + kHeight * scale) return {};
  std::vector<Pixel> pixels;
  pixels.reserve(static_cast<size_t>(kWidth) * kHeight);
  int differing = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const Pixel p = shot.At(left + x * scale, top + y * scale);
      pixels.push_back(p);
      for (int dy = 0; dy < scale; ++dy)
        for (int dx = 0; dx < scale; ++dx)
          if (!(shot.At(left + x * scale + dx, top + y * scale + dy) == p)) ++differing;
    }
  }
  if (mixed) *mixed = differing;
  return Screenshot(kWidth, kHeight, std::move(pixels));
}

// Pixels of `a` and `b` that differ, leaving out `skip`.
int Differences(const Screenshot& a, const Screenshot& b, std::optional<Rect> skip = std::nullopt) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return a.Width() * a.Height() + 1;
  int n = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) {
      if (skip && x >= skip->left && x < skip->right && y >= skip->top && y < skip->bottom)
        continue;
      if (!(a.At(x, y) == b.At(x, y))) ++n;
    }
  return n;
}

bool InLevel(const Screenshot& picture) {
  return !MenuShown(picture) && CountWhite(picture, kScoreArea) >= 15;
}

// The pictures of the unscaled game: its menu, and its level once the
// picture has settled (two captures alike but for the score).
struct Unscaled {
  Screenshot menu, level;
};

void CaptureUnscaled(Unscaled& out) {
  MainRun run("1\r\n", {{"level1", StillLevel()}}, {}, {{"ALKASH_STREET_SCALE", std::nullopt}});
  run.Input().MoveTo(0, 0);  // off the buttons: they light up under the pointer
  ASSERT_TRUE(run.WaitForWindow()) << run.Stderr();
  const Rect geometry = run.Window().Geometry();
  EXPECT_EQ(geometry.left, 192);
  EXPECT_EQ(geometry.top, 114);
  EXPECT_EQ(geometry.right - geometry.left, kWidth);
  EXPECT_EQ(geometry.bottom - geometry.top, kHeight);
  ASSERT_TRUE(run.WaitForPicture("the unscaled menu", MenuShown, 30s, &out.menu));
  run.ClickAt(kStartX, kStartY);
  Screenshot previous;
  ASSERT_TRUE(run.WaitForPicture(
      "the unscaled level, settled",
      [&](const Screenshot& s) {
        const bool settled =
            InLevel(s) && !previous.Empty() && Differences(s, previous, kScoreArea) == 0;
        previous = s;
        return settled;
      },
      30s, &out.level));
}

struct ScaleCase {
  const char* name;
  int scale;
};
void PrintTo(const ScaleCase& c, std::ostream* out) { *out << c.name; }

class MainScaleTest : public testing::TestWithParam<ScaleCase> {};

TEST_P(MainScaleTest, SamePictureEnlargedAndTheButtonsWhereTheyShow) {
  const int n = GetParam().scale;
  BigScreen screen;
  ASSERT_TRUE(screen.Up()) << "no virtual screen of " << kScreenWidth << "x" << kScreenHeight;
  Unscaled unscaled;
  ASSERT_NO_FATAL_FAILURE(CaptureUnscaled(unscaled));

  MainRun run("1\r\n", {{"level1", StillLevel()}}, {},
              {{"ALKASH_STREET_SCALE", std::to_string(n)}});
  run.Input().MoveTo(0, 0);
  ASSERT_TRUE(run.WaitForWindow()) << run.Stderr();
  // N times as large, centred on the screen.
  const Rect geometry = run.Window().Geometry();
  EXPECT_EQ(geometry.right - geometry.left, n * kWidth);
  EXPECT_EQ(geometry.bottom - geometry.top, n * kHeight);
  EXPECT_EQ(geometry.left, (kScreenWidth - n * kWidth) / 2);
  EXPECT_EQ(geometry.top, (kScreenHeight - n * kHeight) / 2);

  // The menu: the unscaled picture, captions included, pixel for pixel.
  Screenshot menu;
  ASSERT_TRUE(run.WaitForPicture(
      "the scaled menu",
      [&](const Screenshot& s) { return Differences(Reduced(s, n, 0, 0), unscaled.menu) == 0; },
      30s, &menu))
      << "unscaled: " << MainRun::Keep(unscaled.menu, "unscaled menu");
  int mixed = -1;
  Reduced(menu, n, 0, 0, &mixed);
  EXPECT_EQ(mixed, 0) << "not a nearest enlargement: " << MainRun::Keep(menu, "scaled menu");

  // A click on the last window pixel left of the button's hit rectangle
  // does nothing; the pointer then moved onto its first lights the button
  // up (so the click has been handled) while the menu stays.
  const int y = n * kStartY;
  run.ClickAt(n * kStartHitLeft - 1, y);
  run.Input().MoveTo(run.Window().Id(), n * kStartHitLeft, y);
  ASSERT_TRUE(
      run.WaitForPicture("the start button lit, still in the menu", [&](const Screenshot& s) {
        const Screenshot game = Reduced(s, n, 0, 0);
        return MenuShown(game) && Differences(game, unscaled.menu, std::nullopt) > 0 &&
               Differences(game, unscaled.menu, kStartButton) == 0;
      }));
  // The same for the row above the rectangle: the pointer there darkens
  // the button, on its first row it lights it again.
  run.ClickAt(n * kStartX, n * kStartHitTop - 1);
  ASSERT_TRUE(run.WaitForPicture("the start button dark again", [&](const Screenshot& s) {
    return Differences(Reduced(s, n, 0, 0), unscaled.menu) == 0;
  }));
  run.Input().MoveTo(run.Window().Id(), n * kStartX, n * kStartHitTop);
  ASSERT_TRUE(run.WaitForPicture(
      "the start button lit from above, still in the menu", [&](const Screenshot& s) {
        const Screenshot game = Reduced(s, n, 0, 0);
        return MenuShown(game) && Differences(game, unscaled.menu, std::nullopt) > 0 &&
               Differences(game, unscaled.menu, kStartButton) == 0;
      }));

  // A click on the first pixel inside starts the game.
  run.ClickAt(n * kStartHitLeft, n * kStartHitTop);
  Screenshot level;
  ASSERT_TRUE(run.WaitForPicture(
      "the scaled level as the unscaled one",
      [&](const Screenshot& s) {
        const Screenshot game = Reduced(s, n, 0, 0);
        return InLevel(game) && Differences(game, unscaled.level, kScoreArea) == 0;
      },
      30s, &level))
      << "unscaled: " << MainRun::Keep(unscaled.level, "unscaled level");
  // The score changes every frame, so the two runs never show the same one;
  // its text is enlarged block by block like the rest.
  Reduced(level, n, 0, 0, &mixed);
  EXPECT_EQ(mixed, 0) << "not a nearest enlargement: " << MainRun::Keep(level, "scaled level");
  EXPECT_TRUE(run.Process().Running());
  EXPECT_EQ(run.Stderr(), "");
}

INSTANTIATE_TEST_SUITE_P(Scales, MainScaleTest,
                         testing::Values(ScaleCase{"Scale2", 2}, ScaleCase{"Scale3", 3}),
                         [](const testing::TestParamInfo<ScaleCase>& info) {
                           return info.param.name;
                         });

TEST(MainFullscreenTest, FillsTheScreenWithTheCentredPictureOnBlack) {
  BigScreen screen;
  ASSERT_TRUE(screen.Up()) << "no virtual screen of " << kScreenWidth << "x" << kScreenHeight;
  Unscaled unscaled;
  ASSERT_NO_FATAL_FAILURE(CaptureUnscaled(unscaled));

  MainRun run("1\r\n", {{"level1", StillLevel()}}, {}, {{"ALKASH_STREET_SCALE", "fullscreen"}});
  run.Input().MoveTo(0, 0);
  ASSERT_TRUE(run.WaitForWindow()) << run.Stderr();
  const Rect geometry = run.Window().Geometry();
  EXPECT_EQ(geometry.left, 0);
  EXPECT_EQ(geometry.top, 0);
  EXPECT_EQ(geometry.right, kScreenWidth);
  EXPECT_EQ(geometry.bottom, kScreenHeight);

  // 2400 x 1600 holds the picture three times enlarged, at (168, 131).
  constexpr int n = 3, left = (kScreenWidth - n * kWidth) / 2,
                top = (kScreenHeight - n * kHeight) / 2;
  const Rect picture{left, top, left + n * kWidth, top + n * kHeight};
  auto border = [&](const Screenshot& s) {
    const int all = s.Count({0, 0, s.Width(), s.Height()}, [](Pixel p) {
      return p == Pixel{0, 0, 0};
    });
    const int inside = s.Count(picture, [](Pixel p) { return p == Pixel{0, 0, 0}; });
    return all - inside;
  };
  constexpr int kBorderPixels = kScreenWidth * kScreenHeight - n * kWidth * n * kHeight;
  Screenshot menu;
  ASSERT_TRUE(run.WaitForPicture(
      "the menu centred on black",
      [&](const Screenshot& s) {
        return s.Width() == kScreenWidth && s.Height() == kScreenHeight &&
               Differences(Reduced(s, n, left, top), unscaled.menu) == 0 &&
               border(s) == kBorderPixels;
      },
      30s, &menu))
      << "unscaled: " << MainRun::Keep(unscaled.menu, "unscaled menu");
  int mixed = -1;
  Reduced(menu, n, left, top, &mixed);
  EXPECT_EQ(mixed, 0) << MainRun::Keep(menu, "fullscreen menu");

  // The start button where the enlarged picture shows it.
  run.ClickAt(left + n * kStartX, top + n * kStartY);
  ASSERT_TRUE(run.WaitForPicture("the level centred on black", [&](const Screenshot& s) {
    const Screenshot game = Reduced(s, n, left, top);
    return !game.Empty() && InLevel(game) && Differences(game, unscaled.level, kScoreArea) == 0 &&
           border(s) == kBorderPixels;
  }));
}

TEST(MainScaleValueTest, ABadValueIsReportedAndTheWindowStaysAsItWas) {
  BigScreen screen;
  ASSERT_TRUE(screen.Up()) << "no virtual screen of " << kScreenWidth << "x" << kScreenHeight;
  MainRun run("1\r\n", {}, {}, {{"ALKASH_STREET_SCALE", "9"}});
  ASSERT_TRUE(run.WaitForWindow()) << run.Stderr();
  const Rect geometry = run.Window().Geometry();
  EXPECT_EQ(geometry.left, 192);
  EXPECT_EQ(geometry.top, 114);
  EXPECT_EQ(geometry.right - geometry.left, kWidth);
  EXPECT_EQ(geometry.bottom - geometry.top, kHeight);
  EXPECT_TRUE(run.WaitForPicture("the menu", MenuShown, 30s));
  EXPECT_EQ(
      run.Stderr(),
      "main: ALKASH_STREET_SCALE ignored: \"9\" is neither a scale 1..8 nor \"fullscreen\"\n");
  EXPECT_TRUE(run.Process().Running());
}

}  // namespace
}  // namespace maintest
