// Conversion of a source's 16-bit sound to the output's rate and two
// channels. Sources (an OGG file, the Linux speech engine) come at their own
// rates and channel counts; the mixer takes only the output's.
#pragma once

#include <cstdint>
#include <memory>

namespace audio {

class Converter {
 public:
  virtual ~Converter() = default;
  // Takes `frames` interleaved frames of the source's channel count. False
  // when they cannot be taken.
  virtual bool put(const int16_t* samples, int frames) = 0;
  // The end of a run of input: what is held back is let out. Input after it
  // starts a new run.
  virtual void flush() = 0;
  // Stereo frames ready to be taken.
  virtual int available() const = 0;
  // Copies up to `frames` interleaved stereo frames out; returns how many.
  virtual int get(int16_t* out, int frames) = 0;
  // Forgets everything, as if new.
  virtual void clear() = 0;
};

// The system's converter from `rate` Hz with `channels` channels to the
// output's rate, stereo: SDL2's on the desktop, ours (below) in the browser.
// Null when the format cannot be converted.
std::unique_ptr<Converter> makeConverter(int rate, int channels);

// Ours: linear interpolation between neighbouring frames, mono heard on both
// sides at full level (as SDL does it); one or two channels in, two out at
// `toRate`. Null for other channel counts or rates below 1.
std::unique_ptr<Converter> makeLinearConverter(int fromRate, int fromChannels, int toRate);

}  // namespace audio
