// Pictures: decoded Windows bitmaps, shared by content. Every object still
// reads its own file (so a missing or broken file fails where it should),
// but identical pictures end up as one TImageData in memory, which is also
// what lets the renderer keep one GPU texture per distinct picture.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class TStream;

struct TImageData {
  int Width = 0;
  int Height = 0;
  // RGBA, 4 bytes per pixel, rows from the top of the picture down.
  std::vector<uint8_t> Pixels;
  // Content hash of size and pixels.
  uint64_t Hash = 0;

  const uint8_t* PixelAt(int x, int y) const {
    return &Pixels[(static_cast<size_t>(y) * Width + x) * 4];
  }
};

// An immutable picture; null means "no picture".
using TPicture = std::shared_ptr<const TImageData>;

// Decodes a Windows bitmap held in `bytes`. Anything that is not a bitmap we
// can read - wrong signature, absurd dimensions, offsets outside the file,
// truncated pixel data - raises EInvalidGraphic ("Bitmap image is not valid").
TPicture DecodeBitmap(const std::string& bytes);

// Reads the rest of the stream and decodes it as above.
TPicture LoadBitmap(TStream& stream);

// Opens the file read-only (EFOpenError when it cannot), reads and decodes it;
// the file is closed in every case.
TPicture LoadBitmapFile(const std::string& gamePath);

// A picture built in memory (tests, generated pictures); shared by content.
TPicture MakePicture(int width, int height, std::vector<uint8_t> rgba);

// Number of distinct pictures alive (for tests and benchmarks).
size_t DistinctPictureCount();

// Bytes of decoded files the cache keeps to recognise them when read again;
// only files whose picture is still in use are kept.
size_t CachedFileBytes();

}  // namespace platform
