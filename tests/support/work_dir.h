// Files for scenario tests: small Windows bitmaps written pixel by pixel,
// and the game's files in a temporary working directory (TempWorkDir, from
// temp_dir.h). No game code involved, so any test program may use them.
//
//   Bitmap            a small 24-bit picture built pixel by pixel and
//                     written as a Windows bitmap (bottom-up, 40-byte header).
//   WriteGameFiles    the files the game needs before its form can be built:
//                     "Save", the menu pictures and one picture per world
//                     object, each of its own colours so tests can tell them
//                     apart.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace testsupport {

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb& a, const Rgb& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b;
  }
  friend bool operator!=(const Rgb& a, const Rgb& b) { return !(a == b); }
};

class Bitmap {
 public:
  Bitmap(int width, int height, Rgb fill);
  int Width() const { return width_; }
  int Height() const { return height_; }
  // (x, y) counted from the top-left corner of the picture as displayed.
  Bitmap& Set(int x, int y, Rgb colour);
  Rgb At(int x, int y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }
  // The bytes of a 24-bit BI_RGB bitmap file.
  std::string ToBmp24() const;

 private:
  int width_, height_;
  std::vector<Rgb> pixels_;
};

// The picture written for a world object's picture name by WriteGameFiles:
// 4 x 4, filled with a colour derived from the name, with a key colour in
// the bottom-left and bottom-right corners.
Bitmap GamePicture(const std::string& pictureName);

// Writes "Save" (holding `savedLevel`), "Image/gui/back.bmp",
// "Image/GUI/button.bmp", "Image/GUI/buttonActiv.bmp", and the world
// pictures "Image/alkash.bmp", "Image/citizen.bmp", "Image/trava.bmp",
// "Image/Lantern.bmp" and "Image/asflt1.bmp" .. "Image/asflt3.bmp".
// Levels are left to the test.
void WriteGameFiles(const TempDir& dir, int savedLevel = 1);

// How many file descriptors (on Windows: handles) this process has open, to
// show that a file is closed again, also when reading it fails
// (system_probe.cpp of each system).
int OpenDescriptors();

// Whether the page at `address` still belongs to this process
// (system_probe.cpp of each system).
bool PageMapped(std::uintptr_t address);

}  // namespace testsupport
