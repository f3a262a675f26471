#include "platform/Graphics.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <unordered_map>

#include "platform/Errors.h"
#include "platform/Streams.h"

namespace platform {

namespace {

// Pictures larger than this are refused rather than allocated.
constexpr int64_t kMaxPixels = 64LL * 1024 * 1024;
// Run-length data can describe a picture far larger than itself. Runs of at
// most 255 pixels in two bytes, plus a line end per row, keep an honest file
// below ~128 pixels per byte; beyond that (and beyond a small picture that is
// always allowed) a tiny file would make us allocate a giant surface.
constexpr int64_t kMaxRlePixelsPerByte = 128;
constexpr int64_t kRlePixelsAlwaysAllowed = 1024 * 1024;

uint64_t Fnv1a(const void* data, size_t size, uint64_t h = 1469598103934665603ULL) {
  const auto* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < size; ++i) {
    h ^= p[i];
    h *= 1099511628211ULL;
  }
  return h;
}

// Pixels are hashed eight bytes at a time: every decoded picture is hashed
// whole, and a byte at a time that was a noticeable share of start-up.
uint64_t HashPixels(const std::vector<uint8_t>& pixels, uint64_t h) {
  const uint8_t* p = pixels.data();
  size_t i = 0;
  for (; i + 8 <= pixels.size(); i += 8) {
    uint64_t word;
    std::memcpy(&word, p + i, sizeof word);
    h = (h ^ word) * 0x9E3779B97F4A7C15ULL;
    h ^= h >> 32;
  }
  return Fnv1a(p + i, pixels.size() - i, h);
}

uint32_t Le32(const std::string& b, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}
uint16_t Le16(const std::string& b, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}

// Checks the headers before the decoder sees them, so that a hostile file
// cannot make it allocate a huge surface or read outside the data.
void CheckHeaders(const std::string& b) {
  if (b.size() < 26 || b[0] != 'B' || b[1] != 'M') throw EInvalidGraphic();
  uint32_t offBits = Le32(b, 10);
  uint32_t infoSize = Le32(b, 14);
  int64_t width, height;
  uint32_t bpp, compression = 0, coloursUsed = 0;
  if (infoSize == 12) {
    width = Le16(b, 18);
    height = static_cast<int16_t>(Le16(b, 20));
    bpp = Le16(b, 24);
  } else if (infoSize >= 40 && infoSize <= 124 && b.size() >= 14 + 40) {
    width = static_cast<int32_t>(Le32(b, 18));
    height = static_cast<int32_t>(Le32(b, 22));
    bpp = Le16(b, 28);
    compression = Le32(b, 30);
    coloursUsed = Le32(b, 46);
  } else {
    throw EInvalidGraphic();
  }
  if (height < 0) height = -height;
  if (width <= 0 || height <= 0 || width * height > kMaxPixels) throw EInvalidGraphic();
  if (offBits >= b.size() || offBits < 14 + infoSize) throw EInvalidGraphic();

  // Only the encodings the decoder knows, each with its pixel sizes: the
  // decoder reads any other compression value as raw pixels.
  constexpr uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3;
  bool known = false;
  switch (compression) {
    case kRgb:
      known = bpp == 1 || bpp == 2 || bpp == 4 || bpp == 8 || bpp == 15 || bpp == 16 || bpp == 24 ||
              bpp == 32;
      break;
    case kRle8:
      known = bpp == 8;
      break;
    case kRle4:
      known = bpp == 4;
      break;
    case kBitFields:
      known = bpp == 16 || bpp == 32;
      break;
  }
  if (!known) throw EInvalidGraphic();

  // The palette and the colour masks lie between the headers and the pixels.
  int64_t tables = 0;
  if (bpp <= 8) {
    int64_t colours = int64_t{1} << bpp;
    if (coloursUsed != 0 && coloursUsed < colours)
      colours = coloursUsed;  // more than fit: the decoder clamps too
    tables = colours * (infoSize == 12 ? 3 : 4);
  } else if (compression == kBitFields && infoSize == 40) {
    tables = 3 * 4;
  }
  if (14 + static_cast<int64_t>(infoSize) + tables > static_cast<int64_t>(offBits))
    throw EInvalidGraphic();

  const int64_t dataBytes = static_cast<int64_t>(b.size()) - offBits;
  if (compression == kRle8 || compression == kRle4) {
    if (width * height > std::max(kRlePixelsAlwaysAllowed, dataBytes * kMaxRlePixelsPerByte))
      throw EInvalidGraphic();
  } else {
    int64_t rowBytes = ((width * bpp + 31) / 32) * 4;
    if (rowBytes * height > dataBytes) throw EInvalidGraphic();
  }
}

// A file's bytes with the picture decoded from them.
struct DecodedFile {
  std::string bytes;
  std::weak_ptr<const TImageData> picture;
};

// Cheap key of a file's bytes: its size and a few words from its start and
// end. Files with equal keys are told apart by comparing all their bytes.
uint64_t QuickKey(const std::string& b) {
  uint64_t h = Fnv1a(&"x"[0], 0, 1469598103934665603ULL ^ b.size());
  size_t head = std::min<size_t>(b.size(), 64);
  h = Fnv1a(b.data(), head, h);
  if (b.size() > 64) h = Fnv1a(b.data() + b.size() - 64, 64, h);
  return h;
}

struct SettledFile {
  TFileIdentity identity;
  std::weak_ptr<const TImageData> picture;
};

// Every entry refers to a picture through a weak pointer and goes when the
// last user of that picture drops it (ForgetPicture), file bytes included.
struct PictureCache {
  std::mutex mutex;
  // Files not changed for a while, by device and inode: opened again in the
  // same state, they need not be read again.
  std::map<std::pair<uint64_t, uint64_t>, SettledFile> settled;
  // Files already decoded, so a file read again is not decoded again.
  std::unordered_map<uint64_t, std::vector<DecodedFile>> byFile;
  std::unordered_map<uint64_t, std::weak_ptr<const TImageData>> byContent;
  // The keys under which each live picture is entered in the maps above.
  struct Keys {
    std::vector<uint64_t> files;
    std::vector<std::pair<uint64_t, uint64_t>> settled;
  };
  std::unordered_map<const TImageData*, Keys> keysOf;
};

// Never destroyed: pictures held by other static objects may go after it.
PictureCache& Cache() {
  static PictureCache* cache = new PictureCache;
  return *cache;
}

// Runs as the last user of a picture lets go of it. No shared pointer to a
// picture may be destroyed while the cache's mutex is held.
void ForgetPicture(const TImageData* picture) {
  auto& cache = Cache();
  std::lock_guard lock(cache.mutex);
  auto keys = cache.keysOf.find(picture);
  if (keys != cache.keysOf.end()) {
    for (uint64_t key : keys->second.files) {
      auto files = cache.byFile.find(key);
      if (files == cache.byFile.end()) continue;
      std::erase_if(files->second, [](const DecodedFile& f) { return f.picture.expired(); });
      if (files->second.empty()) cache.byFile.erase(files);
    }
    for (const auto& key : keys->second.settled) {
      auto settled = cache.settled.find(key);
      if (settled != cache.settled.end() && settled->second.picture.expired())
        cache.settled.erase(settled);
    }
    cache.keysOf.erase(keys);
  }
  auto content = cache.byContent.find(picture->Hash);
  if (content != cache.byContent.end() && content->second.expired()) cache.byContent.erase(content);
}

struct PictureDeleter {
  void operator()(const TImageData* picture) const {
    ForgetPicture(picture);
    delete picture;
  }
};

TPicture Intern(TImageData&& data) {
  data.Hash = HashPixels(
      data.Pixels, Fnv1a(&data.Width, sizeof data.Width, Fnv1a(&data.Height, sizeof data.Height)));
  auto& cache = Cache();
  TPicture existing;  // released after the lock, as it may be the last user
  std::lock_guard lock(cache.mutex);
  auto& slot = cache.byContent[data.Hash];
  existing = slot.lock();
  if (existing && existing->Width == data.Width && existing->Height == data.Height &&
      existing->Pixels == data.Pixels)
    return existing;
  TPicture picture(new TImageData(std::move(data)), PictureDeleter());
  slot = picture;
  return picture;
}

TPicture DecodeWithSdl(const std::string& bytes) {
  CheckHeaders(bytes);
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (!rw) throw EInvalidGraphic();
  SDL_Surface* loaded = SDL_LoadBMP_RW(rw, 1);
  if (!loaded) throw EInvalidGraphic();
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ABGR8888, 0);
  SDL_FreeSurface(loaded);
  if (!rgba) throw EInvalidGraphic();
  TImageData data;
  data.Width = rgba->w;
  data.Height = rgba->h;
  data.Pixels.resize(static_cast<size_t>(rgba->w) * rgba->h * 4);
  for (int y = 0; y < rgba->h; ++y)
    std::memcpy(&data.Pixels[static_cast<size_t>(y) * rgba->w * 4],
                static_cast<const uint8_t*>(rgba->pixels) + static_cast<size_t>(y) * rgba->pitch,
                static_cast<size_t>(rgba->w) * 4);
  SDL_FreeSurface(rgba);
  return Intern(std::move(data));
}

}  // namespace

TPicture DecodeBitmap(const std::string& bytes) {
  const uint64_t key = QuickKey(bytes);
  auto& cache = Cache();
  {
    std::lock_guard lock(cache.mutex);
    auto it = cache.byFile.find(key);
    if (it != cache.byFile.end())
      for (auto& file : it->second)
        if (file.bytes == bytes)
          if (auto picture = file.picture.lock()) return picture;
  }
  TPicture picture = DecodeWithSdl(bytes);
  std::lock_guard lock(cache.mutex);
  auto& files = cache.byFile[key];
  std::erase_if(files,
                [&](const DecodedFile& f) { return f.picture.expired() || f.bytes == bytes; });
  files.push_back({bytes, picture});
  auto& fileKeys = cache.keysOf[picture.get()].files;
  if (std::find(fileKeys.begin(), fileKeys.end(), key) == fileKeys.end()) fileKeys.push_back(key);
  return picture;
}

TPicture LoadBitmap(TStream& stream) {
  std::string bytes;
  int64_t remaining = stream.Size() - stream.Position();
  if (remaining > 0) {
    bytes.resize(static_cast<size_t>(remaining));
    bytes.resize(static_cast<size_t>(stream.Read(bytes.data(), remaining)));
  }
  return DecodeBitmap(bytes);
}

TPicture LoadBitmapFile(const std::string& gamePath) {
  // Opening is never skipped: a missing or unreadable file fails here.
  TFileStream file(gamePath, fmOpenRead | fmShareDenyWrite);
  const TFileIdentity& id = file.Identity();
  auto& cache = Cache();
  const auto key = std::make_pair(id.Device, id.Inode);
  {
    std::lock_guard lock(cache.mutex);
    auto it = cache.settled.find(key);
    if (it != cache.settled.end() && it->second.identity == id)
      if (auto picture = it->second.picture.lock()) return picture;
  }
  TPicture picture = LoadBitmap(file);
  // File times tick coarsely: a file changed within the last second might
  // change again without its times showing it, so only older files are
  // trusted by their identity (the "racily clean" rule of version control).
  // File times count from 1970, as the system clock does (C++20).
  const int64_t nowNs = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
  if (std::max(id.ChangedNs, id.ModifiedNs) < nowNs - 1000000000LL) {
    std::lock_guard lock(cache.mutex);
    cache.settled[key] = {id, picture};
    auto& settledKeys = cache.keysOf[picture.get()].settled;
    if (std::find(settledKeys.begin(), settledKeys.end(), key) == settledKeys.end())
      settledKeys.push_back(key);
  }
  return picture;
}

TPicture MakePicture(int width, int height, std::vector<uint8_t> rgba) {
  TImageData data;
  data.Width = width;
  data.Height = height;
  data.Pixels = std::move(rgba);
  return Intern(std::move(data));
}

size_t CachedFileBytes() {
  auto& cache = Cache();
  std::lock_guard lock(cache.mutex);
  size_t n = 0;
  for (auto& [key, files] : cache.byFile)
    for (auto& file : files) n += file.bytes.size();
  return n;
}

size_t DistinctPictureCount() {
  auto& cache = Cache();
  std::lock_guard lock(cache.mutex);
  size_t n = 0;
  for (auto& [hash, weak] : cache.byContent)
    if (!weak.expired()) ++n;
  return n;
}

}  // namespace platform
