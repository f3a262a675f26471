// Helpers for the audio tests: OGG files made on the spot, a temporary
// directory, SDL's disk output read back, bounded waits and a little signal
// analysis.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "audio_ogg.h"
#include "temp_dir.h"

namespace audio_test {

// A fresh directory, removed with everything in it at the end.
using testsupport::TempDir;

// Samples of a channel (0 = left) at time t seconds, -1..1.
using Signal = std::function<double(double t, int channel)>;

// Writes an OGG Vorbis file of `seconds` of `signal`.
void writeOgg(const std::string& path, int rate, int channels, double seconds,
              const Signal& signal);

double sine(double t, double hz);

// Polls `done` until it holds or `limit` has passed; true if it held.
bool waitUntil(const std::function<bool()>& done,
               std::chrono::milliseconds limit = std::chrono::seconds(10));

// Waits until the output has mixed `frames` more frames than now.
bool waitForOutput(uint64_t frames, std::chrono::milliseconds limit = std::chrono::seconds(10));

// Points SDL's audio at its disk driver, writing to `file`. `delayMs` is the
// pause per callback buffer: -1 for real time, smaller to run faster.
void useDiskOutput(const std::string& file, int delayMs = -1);

// Interleaved stereo samples of a raw S16 file.
std::vector<int16_t> readStereo(const std::string& file);

// Helpers over interleaved stereo sample vectors; positions are frames.
double peakAmplitude(const std::vector<int16_t>& s, std::size_t from, std::size_t to);
// Root mean square of the left channel, times sqrt 2: the amplitude of a sine.
double sineAmplitude(const std::vector<int16_t>& s, std::size_t from, std::size_t to);
// Amplitude (0..1) of the `hz` component of the left channel (Goertzel, 44.1 kHz).
double toneAmplitude(const std::vector<int16_t>& s, std::size_t from, std::size_t to, double hz);

// Typical voice pitch (Hz) of the loud parts of a recording: the median of
// the strongest autocorrelation lag between 50 and 500 Hz over 2048-frame windows.
double voicePitch(const std::vector<int16_t>& s);

// Runs of sound in a stereo recording: [begin, end) frames, split at
// stretches of at least `gap` silent frames.
struct Span {
  std::size_t begin, end;
};
std::vector<Span> soundRuns(const std::vector<int16_t>& s, std::size_t gap = 256);

constexpr int kRate = 44100;

}  // namespace audio_test
