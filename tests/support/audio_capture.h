// Sound a program played, as SDL's "disk" audio driver writes it: run the
// program with SDL_AUDIODRIVER=disk and SDL_DISKAUDIOFILE=<file>, and the
// file grows in real time with raw signed 16-bit little-endian stereo frames
// at the output rate.
//
//   AudioCapture   reads that file while it grows: how many frames so far,
//                  and the mono mix of a span of frames.
//   Rms, LowBandRms, HighBandRms
//                  loudness of a span, overall or of what lies below / above
//                  a cutoff frequency (4th-order Butterworth filters), so a
//                  test can tell sounds in different bands apart.
//   ToneAmplitude  the amplitude of one frequency in a span: with sounds that
//                  are pure tones of their own, which of them are playing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

class AudioCapture {
 public:
  static constexpr int kRate = 44100;
  static constexpr int kChannels = 2;

  explicit AudioCapture(std::string path) : path_(std::move(path)) {}

  // Frames written so far; 0 while the file does not exist.
  int64_t Frames() const;
  // (left + right) / 2 of frames [from, to), scaled to -1 .. 1; shorter if
  // the file does not reach `to` yet.
  std::vector<float> Mono(int64_t from, int64_t to) const;

  static int64_t FramesIn(double seconds) { return static_cast<int64_t>(seconds * kRate); }

 private:
  std::string path_;
};

double Rms(const std::vector<float>& samples);
double LowBandRms(const std::vector<float>& samples, double cutoffHz,
                  double rate = AudioCapture::kRate);
double HighBandRms(const std::vector<float>& samples, double cutoffHz,
                   double rate = AudioCapture::kRate);
// Amplitude (0..1) of the `hz` sine in `samples` (Goertzel). Over a second
// its band is about one hertz wide, so other tones and noise barely count.
double ToneAmplitude(const std::vector<float>& samples, double hz,
                     double rate = AudioCapture::kRate);

}  // namespace testsupport
