// On Linux and Windows the conversion is SDL2's: its resampler is
// band-limited, which matters when a file's rate is above the output's.
#include <SDL.h>

#include "platform/convert.h"
#include "platform/mixer.h"

namespace audio {

namespace {

// Bytes in one output frame; for example, two channels make 4. available and get turn SDL's byte
// counts into frames with it.
constexpr int kOutputFrameBytes = kOutputChannels * int(sizeof(int16_t));

class SdlConverter final : public Converter {
 public:
  SdlConverter(SDL_AudioStream* stream, int channels) : stream_(stream), channels_(channels) {}
  ~SdlConverter() override { SDL_FreeAudioStream(stream_); }

  bool put(const int16_t* samples, int frames) override {
    // Input frames become bytes with the source's channel count; SDL reports success as 0.
    return SDL_AudioStreamPut(stream_, samples, frames * channels_ * int(sizeof(int16_t))) == 0;
  }
  void flush() override { SDL_AudioStreamFlush(stream_); }
  // A partial frame left in the stream is not counted.
  int available() const override { return SDL_AudioStreamAvailable(stream_) / kOutputFrameBytes; }
  int get(int16_t* out, int frames) override {
    const int got = SDL_AudioStreamGet(stream_, out, frames * kOutputFrameBytes);
    // SDL's negative error result becomes 0 frames.
    return got > 0 ? got / kOutputFrameBytes : 0;
  }
  void clear() override { SDL_AudioStreamClear(stream_); }

 private:
  SDL_AudioStream* const stream_;
  const int channels_;
};

}  // namespace

// Input and output are both native-endian 16-bit. It returns null when SDL cannot build a stream
// for this rate and channel count.
std::unique_ptr<Converter> makeConverter(int rate, int channels) {
  SDL_AudioStream* stream = SDL_NewAudioStream(AUDIO_S16SYS, Uint8(channels), rate, AUDIO_S16SYS,
                                               kOutputChannels, kOutputRate);
  if (!stream) return nullptr;
  return std::make_unique<SdlConverter>(stream, channels);
}

}  // namespace audio
