/*
 * Reads the raw capture file that the disk audio driver writes and measures the sound in it.
 * AudioCapture turns the file's size into a frame count and decodes a span of 16-bit stereo frames
 * into mono floats. The free functions then reduce such a vector to one number: Rms gives the
 * overall loudness, LowBandRms and HighBandRms first run the vector through two cascaded Biquad
 * sections, and ToneAmplitude runs a Goertzel recurrence at one frequency. Nothing is cached,
 * because each call stats or reopens the file; a test polls Frames and then asks Mono for the span
 * it wants.
 */
#include "audio_capture.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>

namespace testsupport {

namespace {

// A frame is two bytes per sample times kChannels, so 4 bytes. This one constant serves both the
// frame count and the seek offsets.
constexpr int kBytesPerFrame = 2 * AudioCapture::kChannels;

// One second-order section (the audio EQ cookbook's low and high pass).
class Biquad {
 public:
  // Every coefficient is divided by a0 up front, so Step needs no division. The three numerators
  // share `edge`, and the middle one is negated for high pass.
  Biquad(bool highPass, double cutoffHz, double q, double rate) {
    const double w = 2.0 * std::numbers::pi * cutoffHz / rate;
    const double alpha = std::sin(w) / (2.0 * q);
    const double c = std::cos(w);
    const double a0 = 1.0 + alpha;
    const double edge = highPass ? (1.0 + c) / 2.0 : (1.0 - c) / 2.0;
    b0_ = edge / a0;
    b1_ = (highPass ? -2.0 * edge : 2.0 * edge) / a0;
    b2_ = edge / a0;
    a1_ = -2.0 * c / a0;
    a2_ = (1.0 - alpha) / a0;
  }

  double Step(double x) {
    const double y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
    x2_ = x1_;
    x1_ = x;
    y2_ = y1_;
    y1_ = y;
    return y;
  }

 private:
  double b0_, b1_, b2_, a1_, a2_;
  double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

// The sections are built fresh on each call, so their state starts at zero and the first output
// samples include the filter's settling.
double BandRms(const std::vector<float>& samples, bool highPass, double cutoffHz, double rate) {
  // Two sections with these Qs make a 4th-order Butterworth filter.
  Biquad first(highPass, cutoffHz, 0.5412, rate), second(highPass, cutoffHz, 1.3066, rate);
  std::vector<float> filtered;
  filtered.reserve(samples.size());
  for (float s : samples) filtered.push_back(static_cast<float>(second.Step(first.Step(s))));
  return Rms(filtered);
}

}  // namespace

int64_t AudioCapture::Frames() const {
  struct stat info {};
  if (::stat(path_.c_str(), &info) != 0) return 0;
  // Integer division drops a frame that is only partly written: 4102 bytes give 1025 frames.
  return info.st_size / kBytesPerFrame;
}

std::vector<float> AudioCapture::Mono(int64_t from, int64_t to) const {
  std::vector<float> out;
  if (to <= from) return out;
  std::ifstream in(path_, std::ios::binary);
  in.seekg(from * kBytesPerFrame);
  std::vector<char> bytes(static_cast<size_t>(to - from) * kBytesPerFrame);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // gcount gives the bytes actually read, so a file that does not yet reach `to` yields fewer
  // frames rather than zeros.
  const auto frames = static_cast<size_t>(in.gcount()) / kBytesPerFrame;
  out.reserve(frames);
  for (size_t i = 0; i < frames; ++i) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + i * kBytesPerFrame);
    const auto left = static_cast<int16_t>(p[0] | (p[1] << 8));
    const auto right = static_cast<int16_t>(p[2] | (p[3] << 8));
    // The sum of two int16 values over 65536 is their average scaled by 1/32768, so -32768 on both
    // channels gives exactly -1.0.
    out.push_back((left + right) / 65536.0f);
  }
  return out;
}

double Rms(const std::vector<float>& samples) {
  if (samples.empty()) return 0.0;
  double sum = 0.0;
  for (float s : samples) sum += static_cast<double>(s) * s;
  return std::sqrt(sum / static_cast<double>(samples.size()));
}

double LowBandRms(const std::vector<float>& samples, double cutoffHz, double rate) {
  return BandRms(samples, false, cutoffHz, rate);
}

double HighBandRms(const std::vector<float>& samples, double cutoffHz, double rate) {
  return BandRms(samples, true, cutoffHz, rate);
}

double ToneAmplitude(const std::vector<float>& samples, double hz, double rate) {
  if (samples.empty()) return 0.0;
  const double coeff = 2.0 * std::cos(2.0 * std::numbers::pi * hz / rate);
  double s1 = 0.0, s2 = 0.0;
  for (float x : samples) {
    const double s0 = x + coeff * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  // This is the squared magnitude of the Goertzel bin, taken from the last two states. It is
  // clamped at zero because rounding can push it slightly negative, and 2·sqrt/N turns it into the
  // sine's peak amplitude.
  const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
  return 2.0 * std::sqrt(std::max(0.0, power)) / static_cast<double>(samples.size());
}

}  // namespace testsupport
