/*
 * Builds small bitmaps in memory, writes them as uncompressed 24-bit BMP files, and uses them to
 * fill a folder with the files the game loads. Each world picture gets its own colour from a hash
 * of its name.
 */
#include "work_dir.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace testsupport {

// ---------------------------------------------------------------- Bitmap

Bitmap::Bitmap(int width, int height, Rgb fill)
    : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height, fill) {}

Bitmap& Bitmap::Set(int x, int y, Rgb colour) {
  pixels_.at(static_cast<size_t>(y) * width_ + x) = colour;
  return *this;
}

std::string Bitmap::ToBmp24() const {
  // Rows are padded to a multiple of four bytes: width 5 needs 15 bytes and is stored in 16, while
  // width 8 needs exactly 24.
  const uint32_t rowBytes = (static_cast<uint32_t>(width_) * 3 + 3) & ~3u;
  const uint32_t dataSize = rowBytes * static_cast<uint32_t>(height_);
  // A 14-byte file header plus a 40-byte info header and no palette, so pixel data starts at byte
  // 54.
  const uint32_t offBits = 14 + 40;
  std::string b;
  auto put16 = [&b](uint32_t v) {
    b += static_cast<char>(v & 0xFF);
    b += static_cast<char>((v >> 8) & 0xFF);
  };
  auto put32 = [&put16](uint32_t v) {
    put16(v & 0xFFFF);
    put16(v >> 16);
  };
  b += "BM";
  put32(offBits + dataSize);
  put32(0);
  put32(offBits);
  put32(40);
  put32(static_cast<uint32_t>(width_));
  put32(static_cast<uint32_t>(height_));  // positive: bottom row first
  put16(1);
  put16(24);
  put32(0);  // BI_RGB
  put32(dataSize);
  put32(2835);
  put32(2835);
  put32(0);
  put32(0);
  // Rows are written bottom first, as the positive height requires, with each pixel in blue,
  // green, red order.
  for (int y = height_ - 1; y >= 0; --y) {
    uint32_t written = 0;
    for (int x = 0; x < width_; ++x) {
      Rgb c = At(x, y);
      b += static_cast<char>(c.b);
      b += static_cast<char>(c.g);
      b += static_cast<char>(c.r);
      written += 3;
    }
    for (; written < rowBytes; ++written) b += '\0';
  }
  return b;
}

Bitmap GamePicture(const std::string& pictureName) {
  uint32_t h = 2166136261u;
  // FNV-1a over the name's bytes; the hash's three low bytes give red, green and blue.
  for (char c : pictureName) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
  Rgb fill{static_cast<uint8_t>(h), static_cast<uint8_t>(h >> 8), static_cast<uint8_t>(h >> 16)};
  const Rgb key{255, 0, 255};
  // On a clash green becomes 1, so the fill never equals the key colour.
  if (fill == key) fill.g = 1;
  Bitmap picture(4, 4, fill);
  picture.Set(0, 3, key).Set(3, 3, key);
  return picture;
}

void WriteGameFiles(const TempDir& dir, int savedLevel) {
  dir.WriteFile("Save", std::to_string(savedLevel) + "\r\n");
  dir.WriteFile("Image/gui/back.bmp", Bitmap(8, 8, {10, 20, 30}).ToBmp24());
  dir.WriteFile("Image/GUI/button.bmp", Bitmap(8, 2, {40, 50, 60}).ToBmp24());
  dir.WriteFile("Image/GUI/buttonActiv.bmp", Bitmap(8, 2, {70, 80, 90}).ToBmp24());
  for (const char* name : {"alkash", "citizen", "trava", "Lantern", "asflt1", "asflt2", "asflt3"})
    dir.WriteFile(std::string("Image/") + name + ".bmp", GamePicture(name).ToBmp24());
}
}  // namespace testsupport
