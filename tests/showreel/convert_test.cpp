// The browser's converter (ours, linear) held against SDL's, which Linux and
// Windows use: the same sound in, the same sound out within a tolerance, on
// every rate and layout a file may bring.
#include "platform/convert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/mixer.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Interleaved 16-bit frames of a test signal: a 440 Hz tone on the left (and
// in mono), 1 kHz on the right, both at half scale.
std::vector<int16_t> signal(int rate, int channels, int frames) {
  std::vector<int16_t> out;
  for (int f = 0; f < frames; ++f) {
    const double t = double(f) / rate;
    out.push_back(int16_t(std::lrint(16384 * std::sin(2 * kPi * 440 * t))));
    if (channels == 2) out.push_back(int16_t(std::lrint(16384 * std::sin(2 * kPi * 1000 * t))));
  }
  return out;
}

// Everything a converter makes of `in`, handed over in pieces of `piece`
// frames as a stream's decoder does, then flushed.
std::vector<int16_t> convertAll(audio::Converter& c, const std::vector<int16_t>& in, int channels,
                                int piece) {
  std::vector<int16_t> out;
  int16_t buffer[512 * 2];
  auto take = [&] {
    for (int got; (got = c.get(buffer, 512)) > 0;) out.insert(out.end(), buffer, buffer + got * 2);
  };
  const int frames = int(in.size()) / channels;
  for (int at = 0; at < frames; at += piece) {
    EXPECT_TRUE(c.put(in.data() + at * channels, std::min(piece, frames - at)));
    take();
  }
  c.flush();
  take();
  return out;
}

// The test signal as it should come out at the output rate: frame f, side c.
double ideal(long f, int c, int channels) {
  const double hz = channels == 2 && c == 1 ? 1000 : 440;
  return 16384 * std::sin(2 * kPi * hz * double(f) / audio::kOutputRate);
}

// Amplitude (in 16-bit steps) of the `hz` component of side `c` over
// [from, to) frames (Goertzel).
double tone(const std::vector<int16_t>& s, int c, long from, long to, double hz) {
  const double w = 2 * kPi * hz / audio::kOutputRate, k = 2 * std::cos(w);
  double s1 = 0, s2 = 0;
  for (long f = from; f < to; ++f) {
    const double s0 = s[std::size_t(f) * 2 + std::size_t(c)] + k * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  return 2 * std::sqrt(s1 * s1 + s2 * s2 - k * s1 * s2) / double(to - from);
}

struct ConvertCase {
  const char* name;
  int rate, channels;
  // Largest difference of a sample from the ideal one, in 16-bit steps.
  // Linear interpolation is exact at the source's frames and errs most
  // half-way between them, by A (1 - cos(pi f / rate)) for a tone of
  // amplitude A and f Hz: 32 steps for 440 Hz at 22050 Hz, 166 for 1 kHz;
  // 7 and 35 at 48 kHz. Each bound is that plus rounding.
  int fromIdeal;
};

void PrintTo(const ConvertCase& c, std::ostream* os) { *os << c.name; }

class Convert : public testing::TestWithParam<ConvertCase> {};

// SDL 2.26's converter is not exact either: at rates that do not divide the
// output's it drops frames, by how much depending on how the input is
// handed over (48 kHz in 2048-frame pieces comes out about 2 % short), so
// and at the flush it may lose the last 1024 frames. So the two are held to
// each other on what is heard (each tone's strength, the length) and ours
// sample by sample to the ideal signal.
TEST_P(Convert, LinearMatchesSdl) {
  const ConvertCase& c = GetParam();
  // Half a second, in the pieces a stream's decoder hands over.
  const auto in = signal(c.rate, c.channels, c.rate / 2);
  const auto sdl = audio::makeConverter(c.rate, c.channels);
  const auto ours = audio::makeLinearConverter(c.rate, c.channels, audio::kOutputRate);
  ASSERT_TRUE(sdl && ours);
  const auto expected = convertAll(*sdl, in, c.channels, 2048);
  const auto got = convertAll(*ours, in, c.channels, 2048);

  const long frames = long(got.size() / 2), sdlFrames = long(expected.size() / 2);
  EXPECT_NEAR(double(frames), audio::kOutputRate / 2.0, 1.0) << "our length";
  // SDL's may also lose the last 1024 frames at the flush.
  EXPECT_NEAR(double(frames), double(sdlFrames), 0.05 * double(frames)) << "SDL's length";

  int worst = 0;
  long worstAt = 0;
  // The last frame or two lie past the last source frame, which stands in
  // for the one that never came.
  for (long f = 0; f < frames - 2; ++f) {
    for (int side = 0; side < 2; ++side) {
      const int d =
          int(std::lround(std::abs(got[std::size_t(f * 2 + side)] - ideal(f, side, c.channels))));
      if (d > worst) worst = d, worstAt = f;
    }
  }
  EXPECT_LE(worst, c.fromIdeal) << "at frame " << worstAt << " of " << frames;

  // Each side's tone, as strong in ours as in SDL's within 1 % of full
  // scale, over the middle of the sound.
  const long from = sdlFrames / 5, to = sdlFrames * 4 / 5;
  for (int side = 0; side < 2; ++side) {
    const double hz = c.channels == 2 && side == 1 ? 1000 : 440;
    SCOPED_TRACE("side " + std::to_string(side));
    EXPECT_NEAR(tone(got, side, from, to, hz), 16384, 330);
    EXPECT_NEAR(tone(got, side, from, to, hz), tone(expected, side, from, to, hz), 330);
  }
  if (c.rate == audio::kOutputRate) {
    // SDL goes through floats and back (times 32767): one step at most.
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i)
      ASSERT_LE(std::abs(int(got[i]) - int(expected[i])), 1) << "sample " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, Convert,
                         testing::Values(ConvertCase{"Mono22050", 22050, 1, 34},
                                         ConvertCase{"Stereo22050", 22050, 2, 168},
                                         ConvertCase{"Mono44100", 44100, 1, 1},
                                         ConvertCase{"Stereo44100", 44100, 2, 1},
                                         ConvertCase{"Mono48000", 48000, 1, 9},
                                         ConvertCase{"Stereo48000", 48000, 2, 37}),
                         [](const testing::TestParamInfo<ConvertCase>& info) {
                           return info.param.name;
                         });

// Ours, on its own: how the input is cut into pieces must not change the
// sound, nor must a converter that has been cleared.
TEST(LinearConvert, PiecesAndClearDoNotChangeTheSound) {
  for (const int rate : {22050, 32000, 48000}) {
    SCOPED_TRACE(std::to_string(rate) + " Hz");
    const auto in = signal(rate, 2, rate / 10);
    const auto whole = audio::makeLinearConverter(rate, 2, audio::kOutputRate);
    const auto reference = convertAll(*whole, in, 2, int(in.size()));
    for (const int piece : {1, 7, 1000}) {
      const auto c = audio::makeLinearConverter(rate, 2, audio::kOutputRate);
      EXPECT_EQ(convertAll(*c, in, 2, piece), reference) << "pieces of " << piece;
    }
    // Half of it, then cleared: what follows is as if the converter were new.
    const auto c = audio::makeLinearConverter(rate, 2, audio::kOutputRate);
    c->put(in.data(), int(in.size()) / 4);
    c->clear();
    EXPECT_EQ(c->available(), 0);
    EXPECT_EQ(convertAll(*c, in, 2, 333), reference);
    // A second run after a flush starts afresh too.
    EXPECT_EQ(convertAll(*c, in, 2, 333), reference);
  }
}

TEST(LinearConvert, OneOrTwoChannelsAndRealRatesOnly) {
  EXPECT_EQ(audio::makeLinearConverter(44100, 3, 44100), nullptr);
  EXPECT_EQ(audio::makeLinearConverter(44100, 0, 44100), nullptr);
  EXPECT_EQ(audio::makeLinearConverter(0, 2, 44100), nullptr);
  EXPECT_EQ(audio::makeLinearConverter(44100, 2, 0), nullptr);
  EXPECT_NE(audio::makeLinearConverter(8000, 1, 96000), nullptr);
}

}  // namespace
