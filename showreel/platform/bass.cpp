#include "platform/bass.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>

#include "platform/audio_debug.h"
#include "platform/audio_output.h"
#include "platform/convert.h"
#include "platform/mixer.h"

namespace {

using audio::ChannelState;

// ov_read's byte order: the machine's own.
constexpr int kBigEndian = __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__ ? 1 : 0;
// About 370 ms of sound per stream: far more than the feeder's wake-up
// interval, little enough to keep five streams small.
constexpr std::size_t kStreamRingFrames = 16384;

// The part of a file a stream reads: [begin, end).
struct FileWindow {
  FILE* file = nullptr;
  QWORD begin = 0;
  QWORD end = 0;
};

size_t windowRead(void* ptr, size_t size, size_t count, void* source) {
  auto* w = static_cast<FileWindow*>(source);
  const off_t pos = ftello(w->file);
  if (pos < 0 || size == 0 || QWORD(pos) >= w->end) return 0;
  const size_t wanted = std::min<QWORD>(QWORD(size) * count, w->end - QWORD(pos));
  return fread(ptr, 1, wanted, w->file) / size;
}

int windowSeek(void* source, ogg_int64_t offset, int whence) {
  auto* w = static_cast<FileWindow*>(source);
  ogg_int64_t base = 0;
  switch (whence) {
    case SEEK_SET:
      base = ogg_int64_t(w->begin);
      break;
    case SEEK_CUR:
      base = ftello(w->file);
      break;
    case SEEK_END:
      base = ogg_int64_t(w->end);
      break;
    default:
      return -1;
  }
  const ogg_int64_t target = base + offset;
  if (target < ogg_int64_t(w->begin) || target > ogg_int64_t(w->end)) return -1;
  return fseeko(w->file, off_t(target), SEEK_SET);
}

long windowTell(void* source) {
  auto* w = static_cast<FileWindow*>(source);
  return long(ftello(w->file) - off_t(w->begin));
}

int windowClose(void* source) {
  auto* w = static_cast<FileWindow*>(source);
  const int rc = w->file ? fclose(w->file) : 0;
  w->file = nullptr;
  return rc;
}

// One OGG file, decoded a little ahead of the output into its ring.
class Stream final : public audio::Channel {
 public:
  Stream() : audio::Channel(kStreamRingFrames) {}
  ~Stream() override {
    if (vorbisOpen_)
      ov_clear(&vorbis_);  // closes the file through windowClose
    else
      windowClose(&window_);
  }

  // Null when the file is missing or not OGG Vorbis.
  static std::shared_ptr<Stream> open(const char* path, QWORD offset, QWORD length) {
    FILE* file = fopen(path, "rb");
    if (!file) return nullptr;
    auto s = std::make_shared<Stream>();
    s->window_.file = file;
    if (fseeko(file, 0, SEEK_END) != 0) return nullptr;
    const QWORD size = QWORD(ftello(file));
    if (offset > size) return nullptr;
    s->window_.begin = offset;
    s->window_.end = length == 0 ? size : std::min(size, offset + length);
    if (fseeko(file, off_t(offset), SEEK_SET) != 0) return nullptr;

    const ov_callbacks callbacks{windowRead, windowSeek, windowClose, windowTell};
    if (ov_open_callbacks(&s->window_, &s->vorbis_, nullptr, 0, callbacks) < 0) return nullptr;
    s->vorbisOpen_ = true;
    const vorbis_info* info = ov_info(&s->vorbis_, -1);
    if (!info) return nullptr;
    // The converter does both the resampling and the mono/stereo mapping.
    s->channels_ = info->channels;
    s->convert_ = audio::makeConverter(int(info->rate), info->channels);
    if (!s->convert_) return nullptr;
    s->refill();
    return s;
  }

  void refill() override {
    std::lock_guard<std::mutex> lk(decodeMutex_);
    fill();
  }

  // Back to the first sample. The output must not be draining the stream
  // (its state is not Playing), the feeder is kept out by decodeMutex_.
  void rewind() {
    std::lock_guard<std::mutex> lk(decodeMutex_);
    if (ov_pcm_seek(&vorbis_, 0) != 0) ov_raw_seek(&vorbis_, 0);
    convert_->clear();
    decoderDone_ = false;
    inputDone.store(false);
    ring.clear();
    played.store(0);
    fill();
  }

 private:
  // Decodes until the ring is full or the file is done.
  void fill() {
    int16_t out[4096 * audio::kOutputChannels];
    int16_t pcm[4096];
    for (;;) {
      const std::size_t space = ring.writable();
      if (space == 0) return;
      const int ready = convert_->available();
      if (ready > 0) {
        const std::size_t n = std::min({space, std::size_t(ready), std::size_t(4096)});
        const int got = convert_->get(out, int(n));
        if (got <= 0) return;
        ring.write(out, std::size_t(got));
        continue;
      }
      if (decoderDone_) {
        inputDone.store(true, std::memory_order_release);
        return;
      }
      int section = 0;
      const long r =
          ov_read(&vorbis_, reinterpret_cast<char*>(pcm), sizeof pcm, kBigEndian, 2, 1, &section);
      if (r > 0) {
        convert_->put(pcm, int(r / long(sizeof(int16_t) * channels_)));
      } else if (r != OV_HOLE) {
        // The end, or data that cannot be read: either way nothing follows.
        convert_->flush();
        decoderDone_ = true;
      }
    }
  }

  std::mutex decodeMutex_;
  FileWindow window_;
  OggVorbis_File vorbis_{};
  bool vorbisOpen_ = false;
  int channels_ = 0;
  std::unique_ptr<audio::Converter> convert_;
  bool decoderDone_ = false;
};

// The library's state. Every BASS call holds `mutex` throughout, so calls
// from several threads are simply serialised.
struct Library {
  std::mutex mutex;
  bool initialised = false;
  std::map<DWORD, std::shared_ptr<Stream>> streams;
  DWORD nextHandle = 1;
};

Library& library() {
  static Library* const instance = new Library;  // used by the leaked mixer's sources
  return *instance;
}

std::shared_ptr<Stream> findStream(Library& lib, DWORD handle) {
  const auto it = lib.streams.find(handle);
  return it == lib.streams.end() ? nullptr : it->second;
}

}  // namespace

BOOL BASS_Init(int device, DWORD /*freq*/, DWORD /*flags*/, void* /*win*/, const void* /*clsid*/) {
  Library& lib = library();
  std::lock_guard<std::mutex> lk(lib.mutex);
  if (lib.initialised) return FALSE;
  if (device != -1 && device < 1) return FALSE;
  if (!audio::openOutput(device)) return FALSE;
  lib.initialised = true;
  return TRUE;
}

HSTREAM BASS_StreamCreateFile(BOOL mem, const void* file, QWORD offset, QWORD length,
                              DWORD /*flags*/) {
  Library& lib = library();
  std::lock_guard<std::mutex> lk(lib.mutex);
  if (!lib.initialised || mem || !file) return 0;
  auto stream = Stream::open(static_cast<const char*>(file), offset, length);
  if (!stream) return 0;
  const DWORD handle = lib.nextHandle++;
  if (lib.nextHandle == 0) lib.nextHandle = 1;
  lib.streams[handle] = stream;
  audio::mixer().add(std::move(stream));
  return handle;
}

BOOL BASS_ChannelPlay(DWORD handle, BOOL restart) {
  Library& lib = library();
  std::lock_guard<std::mutex> lk(lib.mutex);
  const auto stream = findStream(lib, handle);
  if (!stream) return FALSE;
  auto& mx = audio::mixer();
  ChannelState was;
  {
    std::lock_guard<std::mutex> mlk(mx.lock());
    was = stream->state;
    if (was == ChannelState::Playing) {
      if (!restart) return TRUE;
      stream->state = ChannelState::Stopped;
    }
  }
  // Only this thread moves a stream out of Stopped or Ended, so the output
  // leaves it alone while it is rewound.
  if (restart || was == ChannelState::Ended) stream->rewind();
  std::lock_guard<std::mutex> mlk(mx.lock());
  stream->state = ChannelState::Playing;
  return TRUE;
}

BOOL BASS_ChannelStop(DWORD handle) {
  Library& lib = library();
  std::lock_guard<std::mutex> lk(lib.mutex);
  const auto stream = findStream(lib, handle);
  if (!stream) return FALSE;
  std::lock_guard<std::mutex> mlk(audio::mixer().lock());
  // An ended stream stays ended, so the next play starts it afresh.
  if (stream->state == ChannelState::Playing) stream->state = ChannelState::Stopped;
  return TRUE;
}

BOOL BASS_Free() {
  Library& lib = library();
  std::lock_guard<std::mutex> lk(lib.mutex);
  if (!lib.initialised) return FALSE;
  audio::closeOutput();
  for (const auto& [handle, stream] : lib.streams) audio::mixer().remove(stream.get());
  lib.streams.clear();
  lib.initialised = false;
  return TRUE;
}

namespace audio_debug {

StreamState streamState(HSTREAM handle) {
  Library& lib = library();
  std::lock_guard<std::mutex> lk(lib.mutex);
  const auto stream = findStream(lib, handle);
  if (!stream) return StreamState::Unknown;
  std::lock_guard<std::mutex> mlk(audio::mixer().lock());
  switch (stream->state) {
    case ChannelState::Stopped:
      return StreamState::Stopped;
    case ChannelState::Playing:
      return StreamState::Playing;
    case ChannelState::Ended:
      return StreamState::Ended;
  }
  return StreamState::Unknown;
}

uint64_t streamPosition(HSTREAM handle) {
  Library& lib = library();
  std::lock_guard<std::mutex> lk(lib.mutex);
  const auto stream = findStream(lib, handle);
  return stream ? stream->played.load() : 0;
}

uint64_t mixedFrames() { return audio::mixer().mixedFrames(); }

}  // namespace audio_debug
