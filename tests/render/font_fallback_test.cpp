// The font when the system lacks a bold italic face: fontconfig then offers
// the bold face with a slant matrix, which must be applied when rendering.
// Runs in a fresh process, since fontconfig reads its configuration once.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "render_fixture.h"

namespace rendertest {
namespace {

using namespace platform;

// Mean x of the lit pixels in the top and in the bottom third of a capital I.
struct Slant {
  double top = 0, bottom = 0;
};

Slant MeasureCapitalI(TSdlBackend& backend, bool italic) {
  TGLBitmapFont font;
  font.FontName = "Trebuchet MS";
  font.CharHeight = 40;  // large enough to measure a slant
  font.Bold = true;
  font.Italic = italic;
  font.RussianCharset = true;
  RenderForm form;
  auto* text = new TGLHUDText(form.hud);
  text->BitmapFont = &font;
  text->Text = "I";
  text->SetPosition(100, 100, 0);
  TFrame frame = backend.CaptureFrame(form);
  double sums[2] = {0, 0};
  int counts[2] = {0, 0};
  for (int y = 100; y < 150; ++y)
    for (int x = 90; x < 160; ++x) {
      if (Near(frame.Pixel(x, y), Hex(kBackground), 100)) continue;
      int band = y < 115 ? 0 : (y >= 130 ? 1 : -1);
      if (band < 0) continue;
      sums[band] += x;
      ++counts[band];
    }
  return {counts[0] ? sums[0] / counts[0] : 0, counts[1] ? sums[1] / counts[1] : 0};
}

// Everything in the child; the exit code says what went wrong.
[[noreturn]] void SlantedFallbackInChild() {
  std::string dir = "/tmp/font-fallback-" + std::to_string(getpid());
  mkdir(dir.c_str(), 0700);
  // Only the upright bold face is installed.
  if (symlink("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
              (dir + "/DejaVuSans-Bold.ttf").c_str()) != 0)
    std::exit(10);
  std::ofstream(dir + "/fonts.conf")
      << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
      << "<fontconfig><dir>" << dir << "</dir><cachedir>" << dir << "/cache</cachedir>"
      << "<include ignore_missing=\"yes\">/etc/fonts/conf.d</include></fontconfig>\n";
  setenv("FONTCONFIG_FILE", (dir + "/fonts.conf").c_str(), 1);
  int code = 0;
  try {
    TSdlBackend backend;
    RenderForm geometry;
    backend.OpenWindow(geometry);
    TGLBitmapFont probe;
    probe.FontName = "Trebuchet MS";
    probe.Bold = probe.Italic = probe.RussianCharset = true;
    std::string file = backend.FontFile(probe);
    std::fprintf(stderr, "font file: %s\n", file.c_str());
    Slant upright = MeasureCapitalI(backend, false), slanted = MeasureCapitalI(backend, true);
    std::fprintf(stderr, "upright %.1f/%.1f slanted %.1f/%.1f\n", upright.top, upright.bottom,
                 slanted.top, slanted.bottom);
    if (file.find("DejaVuSans-Bold.ttf") == std::string::npos)
      code = 11;
    else if (upright.top == 0 || slanted.top == 0)
      code = 12;  // nothing drawn
    else if (std::abs(upright.top - upright.bottom) > 1.5)
      code = 13;  // upright leans
    else if (slanted.top - slanted.bottom < 3)
      code = 14;  // slant not applied
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    code = 15;
  }
  std::system(("rm -rf " + dir).c_str());
  std::exit(code);
}

TEST(FontFallback, SlantMatrixIsAppliedToAnUprightBoldFace) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(SlantedFallbackInChild(), testing::ExitedWithCode(0), "font file");
}

}  // namespace
}  // namespace rendertest
