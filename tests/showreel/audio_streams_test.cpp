// The audio streams, heard through SDL's disk driver: what play and stop do,
// bad files and handles, the end of a stream, and the mix.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "audio_support.h"
#include "platform/audio_debug.h"
#include "platform/bass.h"

using namespace audio_test;
using audio_debug::StreamState;

namespace {

constexpr uint64_t frames(double seconds) { return uint64_t(seconds * kRate); }

// A 1 kHz tone whose amplitude climbs steadily: what is heard tells where
// in the file the output is.
struct Ramp {
  double from, to, seconds;
  double amplitude(double t) const { return from + (to - from) * t / seconds; }
  Signal signal() const {
    return [r = *this](double t, int) { return r.amplitude(t) * sine(t, 1000); };
  }
};

// Amplitudes along the sound of a recording, one per 1024-frame window,
// leaving out the edges of each run where the sound starts or stops.
std::vector<double> amplitudesAlong(const std::vector<int16_t>& rec) {
  std::vector<double> out;
  for (const Span& run : soundRuns(rec)) {
    for (std::size_t at = run.begin + 512; at + 1024 + 512 <= run.end; at += 1024)
      out.push_back(sineAmplitude(rec, at, at + 1024));
  }
  return out;
}

// Stretches of sound separated by at least `gap` frames of silence.
std::vector<Span> sections(const std::vector<int16_t>& rec, std::size_t gap) {
  std::vector<Span> out;
  for (const Span& run : soundRuns(rec)) {
    if (!out.empty() && run.begin - out.back().end < gap)
      out.back().end = run.end;
    else
      out.push_back(run);
  }
  return out;
}

class Streams : public testing::Test {
 protected:
  void SetUp() override {
    useDiskOutput(dir.File("out.raw"));
    ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr, nullptr));
  }
  void TearDown() override { BASS_Free(); }

  HSTREAM make(const std::string& name, int rate, int channels, double seconds,
               const Signal& signal) {
    writeOgg(dir.File(name), rate, channels, seconds, signal);
    return BASS_StreamCreateFile(FALSE, dir.File(name).c_str(), 0, 0, 0);
  }

  // Ends the output and gives what it played.
  std::vector<int16_t> recording() {
    BASS_Free();
    return readStereo(dir.File("out.raw"));
  }

  static uint64_t position(HSTREAM h) { return audio_debug::streamPosition(h); }

  TempDir dir;
};

TEST_F(Streams, PlayAgainGoesOnAndPlayAfterStopResumes) {
  const Ramp ramp{0.1, 0.9, 3.0};
  const HSTREAM h = make("ramp.ogg", 44100, 2, ramp.seconds, ramp.signal());
  ASSERT_NE(h, 0u);
  EXPECT_EQ(audio_debug::streamState(h), StreamState::Stopped);
  EXPECT_EQ(position(h), 0u);

  ASSERT_TRUE(BASS_ChannelPlay(h, FALSE));
  ASSERT_TRUE(waitUntil([&] { return position(h) >= frames(0.3); }));
  const uint64_t beforeSecondPlay = position(h);
  // As a screen does on every frame.
  ASSERT_TRUE(BASS_ChannelPlay(h, FALSE));
  EXPECT_GE(position(h), beforeSecondPlay);
  EXPECT_EQ(audio_debug::streamState(h), StreamState::Playing);
  ASSERT_TRUE(waitUntil([&] { return position(h) >= beforeSecondPlay + frames(0.2); }));

  ASSERT_TRUE(BASS_ChannelStop(h));
  EXPECT_EQ(audio_debug::streamState(h), StreamState::Stopped);
  const uint64_t stoppedAt = position(h);
  ASSERT_TRUE(waitForOutput(frames(0.4)));
  EXPECT_EQ(position(h), stoppedAt) << "a stopped stream must not move on";
  EXPECT_TRUE(BASS_ChannelStop(h)) << "stopping a stopped stream is harmless";

  ASSERT_TRUE(BASS_ChannelPlay(h, FALSE));
  ASSERT_TRUE(waitUntil([&] { return position(h) >= stoppedAt + frames(0.3); }));

  const auto rec = recording();
  // The stop is a silent stretch between two stretches of sound.
  const auto parts = sections(rec, frames(0.25));
  ASSERT_EQ(parts.size(), 2u);
  // It starts at the beginning of the file ...
  EXPECT_NEAR(sineAmplitude(rec, parts[0].begin + 512, parts[0].begin + 1536), ramp.from, 0.03);
  // ... resumes where it stopped, not at the beginning ...
  const double expectedAfterStop = ramp.amplitude(double(stoppedAt) / kRate);
  EXPECT_NEAR(sineAmplitude(rec, parts[1].begin + 512, parts[1].begin + 1536), expectedAfterStop,
              0.03);
  // ... and never jumps back anywhere.
  const auto amps = amplitudesAlong(rec);
  ASSERT_GT(amps.size(), 30u);
  for (std::size_t i = 1; i < amps.size(); ++i)
    EXPECT_GE(amps[i], amps[i - 1] - 0.02) << "window " << i << " of " << amps.size();
}

TEST_F(Streams, PlayAtTheEndStartsFromTheBeginning) {
  // Mono at half the output rate: heard on both sides, at the right speed.
  const Ramp ramp{0.2, 0.8, 0.4};
  const HSTREAM h = make("short.ogg", 22050, 1, ramp.seconds, ramp.signal());
  ASSERT_NE(h, 0u);

  ASSERT_TRUE(BASS_ChannelPlay(h, FALSE));
  ASSERT_TRUE(waitUntil([&] { return audio_debug::streamState(h) == StreamState::Ended; }));
  const uint64_t length = position(h);
  EXPECT_NEAR(double(length), double(frames(ramp.seconds)), double(frames(0.01)));
  ASSERT_TRUE(waitForOutput(frames(0.3)));
  EXPECT_EQ(audio_debug::streamState(h), StreamState::Ended);
  EXPECT_EQ(position(h), length);
  EXPECT_TRUE(BASS_ChannelStop(h));

  ASSERT_TRUE(BASS_ChannelPlay(h, FALSE));
  EXPECT_EQ(audio_debug::streamState(h), StreamState::Playing);
  EXPECT_LT(position(h), length / 2);
  ASSERT_TRUE(waitUntil([&] { return audio_debug::streamState(h) == StreamState::Ended; }));
  EXPECT_EQ(position(h), length);

  const auto rec = recording();
  const auto parts = sections(rec, frames(0.15));
  ASSERT_EQ(parts.size(), 2u);
  for (const Span& part : parts) {
    SCOPED_TRACE("part at frame " + std::to_string(part.begin));
    EXPECT_NEAR(double(part.end - part.begin), double(length), double(frames(0.01)));
    EXPECT_NEAR(sineAmplitude(rec, part.begin + 256, part.begin + 1280), ramp.from, 0.04);
    EXPECT_NEAR(sineAmplitude(rec, part.end - 1280, part.end - 256), ramp.to, 0.04);
    for (std::size_t f = part.begin; f < part.end; ++f)
      ASSERT_EQ(rec[f * 2], rec[f * 2 + 1]) << "mono is the same on both sides, frame " << f;
  }
  EXPECT_GT(toneAmplitude(rec, parts[0].begin + 2048, parts[0].end - 2048, 1000), 0.3)
      << "a 1 kHz tone stays 1 kHz";
}

TEST_F(Streams, RestartTrueStartsAgainAtOnce) {
  const Ramp ramp{0.1, 0.9, 3.0};
  const HSTREAM h = make("ramp.ogg", 44100, 2, ramp.seconds, ramp.signal());
  ASSERT_TRUE(BASS_ChannelPlay(h, FALSE));
  ASSERT_TRUE(waitUntil([&] { return position(h) >= frames(0.5); }));
  ASSERT_TRUE(BASS_ChannelPlay(h, TRUE));
  EXPECT_LT(position(h), frames(0.1));
  EXPECT_EQ(audio_debug::streamState(h), StreamState::Playing);
}

TEST_F(Streams, BadFilesAndHandlesDoNothing) {
  EXPECT_EQ(BASS_StreamCreateFile(FALSE, dir.File("missing.ogg").c_str(), 0, 0, 0), 0u);
  std::ofstream(dir.File("text.ogg")) << "This is not an OGG file, just some words.\n";
  EXPECT_EQ(BASS_StreamCreateFile(FALSE, dir.File("text.ogg").c_str(), 0, 0, 0), 0u);
  std::ofstream(dir.File("empty.ogg")).close();
  EXPECT_EQ(BASS_StreamCreateFile(FALSE, dir.File("empty.ogg").c_str(), 0, 0, 0), 0u);
  EXPECT_EQ(BASS_StreamCreateFile(FALSE, nullptr, 0, 0, 0), 0u);

  const HSTREAM h =
      make("tone.ogg", 44100, 2, 1.0, [](double t, int) { return 0.5 * sine(t, 440); });
  ASSERT_NE(h, 0u);
  const HSTREAM unknown = h + 1000;
  EXPECT_FALSE(BASS_ChannelPlay(0, FALSE));
  EXPECT_FALSE(BASS_ChannelPlay(0, TRUE));
  EXPECT_FALSE(BASS_ChannelStop(0));
  EXPECT_FALSE(BASS_ChannelPlay(unknown, FALSE));
  EXPECT_FALSE(BASS_ChannelStop(unknown));
  EXPECT_EQ(audio_debug::streamState(h), StreamState::Stopped);

  ASSERT_TRUE(waitForOutput(frames(0.2)));
  const auto rec = recording();
  ASSERT_GT(rec.size(), std::size_t(frames(0.2)) * 2);
  EXPECT_EQ(peakAmplitude(rec, 0, rec.size() / 2), 0.0) << "nothing was playing";
}

TEST_F(Streams, FreeReleasesEveryStream) {
  const Signal tone = [](double t, int) { return 0.5 * sine(t, 440); };
  const HSTREAM a = make("a.ogg", 44100, 2, 1.0, tone);
  const HSTREAM b = make("b.ogg", 44100, 2, 1.0, tone);
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  EXPECT_NE(a, b);
  ASSERT_TRUE(BASS_ChannelPlay(a, FALSE));
  ASSERT_TRUE(BASS_Free());
  EXPECT_EQ(audio_debug::streamState(a), StreamState::Unknown);
  EXPECT_EQ(audio_debug::streamState(b), StreamState::Unknown);
  EXPECT_FALSE(BASS_ChannelPlay(a, FALSE));
  EXPECT_FALSE(BASS_ChannelStop(b));
  EXPECT_FALSE(BASS_Free());
  EXPECT_EQ(BASS_StreamCreateFile(FALSE, dir.File("a.ogg").c_str(), 0, 0, 0), 0u)
      << "no streams without an output";
}

TEST_F(Streams, PartOfAFile) {
  // Two OGG files back to back in one file; offset and length pick either.
  const Signal tone = [](double t, int) { return 0.5 * sine(t, 440); };
  writeOgg(dir.File("first.ogg"), 44100, 2, 0.3, tone);
  writeOgg(dir.File("second.ogg"), 44100, 2, 0.5, tone);
  auto bytes = [&](const char* name) {
    std::ifstream in(dir.File(name), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  const std::string first = bytes("first.ogg"), second = bytes("second.ogg");
  std::ofstream(dir.File("packed.bin"), std::ios::binary) << first << second;
  const std::string packed = dir.File("packed.bin");

  const struct {
    QWORD offset, length;
    double seconds;
  } cases[] = {{0, first.size(), 0.3}, {first.size(), second.size(), 0.5}, {first.size(), 0, 0.5}};
  for (const auto& c : cases) {
    SCOPED_TRACE("offset " + std::to_string(c.offset) + " length " + std::to_string(c.length));
    const HSTREAM h = BASS_StreamCreateFile(FALSE, packed.c_str(), c.offset, c.length, 0);
    ASSERT_NE(h, 0u);
    ASSERT_TRUE(BASS_ChannelPlay(h, FALSE));
    ASSERT_TRUE(waitUntil([&] { return audio_debug::streamState(h) == StreamState::Ended; }));
    EXPECT_NEAR(double(position(h)), double(frames(c.seconds)), double(frames(0.01)));
  }
  EXPECT_EQ(BASS_StreamCreateFile(FALSE, packed.c_str(), first.size() + second.size() + 1, 0, 0),
            0u)
      << "offset past the end";
}

TEST_F(Streams, PlayingStreamsAreMixed) {
  // Different rates and layouts on purpose: both end up at the output rate.
  const HSTREAM a = make("a.ogg", 44100, 2, 2.0, [](double t, int) { return 0.3 * sine(t, 440); });
  const HSTREAM b = make("b.ogg", 32000, 1, 2.0, [](double t, int) { return 0.3 * sine(t, 660); });
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  ASSERT_TRUE(BASS_ChannelPlay(a, FALSE));
  ASSERT_TRUE(BASS_ChannelPlay(b, FALSE));
  ASSERT_TRUE(waitUntil([&] { return position(a) >= frames(0.6) && position(b) >= frames(0.6); }));

  const auto rec = recording();
  const auto runs = soundRuns(rec);
  ASSERT_FALSE(runs.empty());
  const std::size_t from = runs[0].begin + frames(0.2), to = from + frames(0.3);
  EXPECT_NEAR(toneAmplitude(rec, from, to, 440), 0.3, 0.03);
  EXPECT_NEAR(toneAmplitude(rec, from, to, 660), 0.3, 0.03);
  EXPECT_LT(toneAmplitude(rec, from, to, 550), 0.02);
}

TEST_F(Streams, LoudMixSaturatesInsteadOfWrapping) {
  // Two tones of 0.75 beat at 37 Hz, so their sum reaches 1.5 many times.
  const HSTREAM a = make("a.ogg", 44100, 2, 1.0, [](double t, int) { return 0.75 * sine(t, 100); });
  const HSTREAM b = make("b.ogg", 44100, 2, 1.0, [](double t, int) { return 0.75 * sine(t, 137); });
  ASSERT_TRUE(BASS_ChannelPlay(a, FALSE));
  ASSERT_TRUE(BASS_ChannelPlay(b, FALSE));
  ASSERT_TRUE(waitUntil([&] { return position(a) >= frames(0.5) && position(b) >= frames(0.5); }));

  const auto rec = recording();
  EXPECT_GE(peakAmplitude(rec, 0, rec.size() / 2), 32767 / 32768.0) << "the sum was clipped";
  // Low tones change little from one sample to the next; a sum that wrapped
  // round would leap from one end of the range to the other.
  int largestStep = 0;
  for (std::size_t i = 2; i < rec.size(); ++i)
    largestStep = std::max(largestStep, std::abs(int(rec[i]) - int(rec[i - 2])));
  EXPECT_LT(largestStep, 4000);
}

TEST(AudioOutput, InitFailsWhenTheDeviceCannotBeOpened) {
  // ALSA with a device that does not exist: the library starts, the device
  // does not open. That must be reported, not hidden behind the library's
  // successful start.
  setenv("SDL_AUDIODRIVER", "alsa", 1);
  setenv("AUDIODEV", "no_such_device_for_showreel_tests", 1);
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) GTEST_SKIP() << "SDL has no ALSA driver here";
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  EXPECT_FALSE(BASS_Init(-1, 44100, 0, nullptr, nullptr));
  EXPECT_FALSE(BASS_Free()) << "nothing to free after a failed start";
  unsetenv("AUDIODEV");

  // A usable output afterwards starts normally, once.
  TempDir dir;
  useDiskOutput(dir.File("out.raw"));
  EXPECT_TRUE(BASS_Init(-1, 44100, 0, nullptr, nullptr));
  EXPECT_FALSE(BASS_Init(-1, 44100, 0, nullptr, nullptr)) << "already started";
  EXPECT_TRUE(BASS_Free());
}

TEST(AudioOutput, NoStreamsBeforeInit) {
  TempDir dir;
  writeOgg(dir.File("tone.ogg"), 44100, 2, 0.2, [](double t, int) { return 0.5 * sine(t, 440); });
  EXPECT_EQ(BASS_StreamCreateFile(FALSE, dir.File("tone.ogg").c_str(), 0, 0, 0), 0u);
  EXPECT_FALSE(BASS_ChannelPlay(1, FALSE));
}

}  // namespace
