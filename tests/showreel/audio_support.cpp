/*
 * Gives the audio tests their inputs, their captured output and measurements of that output. OGG
 * writing and polling pass straight through to testsupport. A test points SDL at its disk driver,
 * plays, waits for the mixed-frame counter to advance, then reads the raw file back. The analysis
 * functions take that interleaved stereo vector with positions in frames, so frame f is samples 2f
 * and 2f+1.
 */
#include "audio_support.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "audio_capture.h"
#include "platform/audio_debug.h"
#include "wait.h"

namespace audio_test {

double sine(double t, double hz) { return std::sin(2 * M_PI * hz * t); }

void writeOgg(const std::string& path, int rate, int channels, double seconds,
              const Signal& signal) {
  testsupport::WriteOgg(path, rate, channels, seconds, signal);
}

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  return testsupport::WaitUntil(done, limit, std::chrono::milliseconds(1));
}

bool waitForOutput(uint64_t frames, std::chrono::milliseconds limit) {
  // Fixing the target before polling makes the wait relative: with 1000 frames mixed so far and
  // frames = 4410, it returns true once the count reaches 5410.
  const uint64_t target = audio_debug::mixedFrames() + frames;
  return waitUntil([target] { return audio_debug::mixedFrames() >= target; }, limit);
}

void useDiskOutput(const std::string& file, int delayMs) {
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  if (delayMs < 0)
    unsetenv("SDL_DISKAUDIODELAY");
  else
    setenv("SDL_DISKAUDIODELAY", std::to_string(delayMs).c_str(), 1);
}

std::vector<int16_t> readStereo(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Only whole frames are kept: a 10-byte file gives two frames (four samples), and its last two
  // bytes are dropped. Samples are taken in host byte order.
  std::vector<int16_t> samples(bytes.size() / 4 * 2);
  std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(int16_t));
  return samples;
}

double peakAmplitude(const std::vector<int16_t>& s, std::size_t from, std::size_t to) {
  int peak = 0;
  // Covers both channels of frames [from, to), clipped to the vector's end; an empty range gives
  // 0.
  for (std::size_t i = from * 2; i < to * 2 && i < s.size(); ++i)
    peak = std::max(peak, std::abs(int(s[i])));
  return peak / 32768.0;
}

double sineAmplitude(const std::vector<int16_t>& s, std::size_t from, std::size_t to) {
  double sum = 0;
  std::size_t n = 0;
  for (std::size_t f = from; f < to && f * 2 < s.size(); ++f, ++n)
    sum += double(s[f * 2]) * s[f * 2];
  // A sine of amplitude A has mean square A²/2, so doubling before the root gives A back: a
  // full-scale sine measures about 1.0, and no frames give 0.
  return n ? std::sqrt(2 * sum / double(n)) / 32768.0 : 0;
}

double toneAmplitude(const std::vector<int16_t>& s, std::size_t from, std::size_t to, double hz) {
  // Every 16-bit sample over 32768 is exact in a float.
  std::vector<float> left;
  for (std::size_t f = from; f < to && f * 2 < s.size(); ++f)
    left.push_back(float(s[f * 2]) / 32768.0f);
  return testsupport::ToneAmplitude(left, hz, kRate);
}

double voicePitch(const std::vector<int16_t>& s) {
  constexpr std::size_t kWindow = 2048;
  // At 44100 Hz these lags are 88 and 882 frames; a best lag of 200 frames reads as 220.5 Hz.
  const std::size_t minLag = kRate / 500, maxLag = kRate / 50;
  std::vector<double> pitches;
  for (std::size_t at = 0; (at + kWindow + maxLag) * 2 <= s.size(); at += kWindow) {
    if (sineAmplitude(s, at, at + kWindow) < 0.05) continue;
    double energy = 0;
    for (std::size_t i = 0; i < kWindow; ++i) energy += double(s[(at + i) * 2]) * s[(at + i) * 2];
    double best = 0;
    std::size_t bestLag = 0;
    for (std::size_t lag = minLag; lag <= maxLag; ++lag) {
      double sum = 0;
      for (std::size_t i = 0; i < kWindow; ++i)
        sum += double(s[(at + i) * 2]) * s[(at + i + lag) * 2];
      if (sum > best) {
        best = sum;
        bestLag = lag;
      }
    }
    if (bestLag && best > 0.3 * energy) pitches.push_back(double(kRate) / double(bestLag));
  }
  if (pitches.empty()) return 0;
  std::nth_element(pitches.begin(), pitches.begin() + long(pitches.size() / 2), pitches.end());
  return pitches[pitches.size() / 2];
}

std::vector<Span> soundRuns(const std::vector<int16_t>& s, std::size_t gap) {
  std::vector<Span> runs;
  const std::size_t frames = s.size() / 2;
  std::size_t silent = 0;
  bool inRun = false;
  for (std::size_t f = 0; f < frames; ++f) {
    const bool quiet = s[f * 2] == 0 && s[f * 2 + 1] == 0;
    if (!quiet) {
      if (!inRun) runs.push_back({f, f + 1});
      inRun = true;
      silent = 0;
      runs.back().end = f + 1;
    } else if (inRun && ++silent >= gap) {
      inRun = false;
    }
  }
  return runs;
}

}  // namespace audio_test
