// Which of the demo's streams reach its output on each screen. The demo is
// handed sounds of our own: each of the five files is a pure tone of its own
// frequency, all of them above 2 kHz, so the amplitude of that frequency in
// the mix says whether the stream plays, and what is heard below 500 Hz is
// the speech voice.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>
#include <sstream>

#include "audio_ogg.h"
#include "showreel_fixture.h"

namespace showreeltest {
namespace {

using testsupport::AudioCapture;
using testsupport::ToneAmplitude;

struct Tone {
  const char* stream;
  const char* file;
  double hz;
};

// Far enough apart that a one-second window tells them apart completely.
constexpr std::array<Tone, 5> kTones{{
    {"start", "start.ogg", 2000},
    {"warning", "warning.ogg", 2600},
    {"menu", "menu.ogg", 3200},
    {"thunderstorm", "thunderstorm.ogg", 3900},
    {"oink", "oink.ogg", 4700},
}};
// Longer than any screen is shown, so no stream reaches its end in a test.
constexpr double kToneSeconds = 12;
constexpr double kLoud = 0.15;
// The oink climbs from quiet to loud over its length, so where it is heard
// tells how far into the file it has played.
constexpr double kOinkSeconds = 1.5, kOinkFrom = 0.04, kOinkTo = 0.32;

constexpr double kPlaying = 0.03, kSilent = 0.006;
// Speech: the RMS of the mix below kSpeechBand, where no tone is.
constexpr double kSpeechBand = 500, kSpeaking = 0.01, kQuiet = 0.003;

constexpr double kSettle = 0.3, kWindow = 1.0;

ShowreelRun::Options WithToneSounds() {
  ShowreelRun::Options options;
  for (const Tone& tone : kTones) options.missingAssets.push_back(tone.file);
  options.prepare = [](const testsupport::TempDir& dir) {
    for (const Tone& tone : kTones) {
      const double hz = tone.hz;
      const bool oink = std::string(tone.stream) == "oink";
      const double seconds = oink ? kOinkSeconds : kToneSeconds;
      testsupport::WriteOgg(
          dir.File(tone.file), AudioCapture::kRate, 2, seconds, [hz, oink](double t, int) {
            const double level =
                oink ? kOinkFrom + (kOinkTo - kOinkFrom) * t / kOinkSeconds : kLoud;
            return level * std::sin(2 * M_PI * hz * t);
          });
    }
  };
  return options;
}

// What a stretch of the output holds.
struct Heard {
  std::set<std::string> streams;  // tones at least kPlaying loud
  std::set<std::string> faint;    // tones between kSilent and kPlaying
  double speech = 0;              // RMS below kSpeechBand

  std::string Describe() const {
    std::ostringstream text;
    text << "streams {";
    for (const auto& s : streams) text << " " << s;
    text << " }, faint {";
    for (const auto& s : faint) text << " " << s;
    text << " }, speech " << speech;
    return text.str();
  }
};

Heard Analyse(const std::vector<float>& mix) {
  Heard heard;
  for (const Tone& tone : kTones) {
    const double a = ToneAmplitude(mix, tone.hz);
    if (a >= kPlaying)
      heard.streams.insert(tone.stream);
    else if (a > kSilent)
      heard.faint.insert(tone.stream);
  }
  heard.speech = testsupport::LowBandRms(mix, kSpeechBand);
  return heard;
}

Heard ListenAfterSettling(ShowreelRun& demo) {
  demo.Skip(kSettle);
  return Analyse(demo.Listen(kWindow));
}

TEST(Showreel, EachScreenPlaysItsOwnStreamsAndStopsThoseBefore) {
  ShowreelRun demo(WithToneSounds());
  ASSERT_TRUE(demo.WaitForWindow()) << demo.Stderr();
  ASSERT_TRUE(
      demo.WaitForPicture("screen 0", [](const Screenshot& s) { return ScreenShown(s) == 0; }));

  struct Expected {
    int screen;
    std::set<std::string> streams;
    bool speaking;
  };
  // Each screen stops the stream of the one before it; the voice speaks on
  // screen 3 only, since screen 4 pauses it for good.
  const std::vector<Expected> table = {
      {0, {"start"}, false}, {1, {"warning"}, false},      {2, {"menu"}, false},
      {3, {}, true},         {4, {"thunderstorm"}, false},
  };
  for (const Expected& e : table) {
    if (e.screen > 0) {
      ASSERT_TRUE(demo.Advance(e.screen));
    }
    const Heard heard = ListenAfterSettling(demo);
    SCOPED_TRACE("screen " + std::to_string(e.screen) + ": " + heard.Describe());
    EXPECT_EQ(heard.streams, e.streams);
    EXPECT_TRUE(heard.faint.empty());
    if (e.speaking)
      EXPECT_GT(heard.speech, kSpeaking) << "the voice should speak";
    else
      EXPECT_LT(heard.speech, kQuiet) << "the voice should be silent";
  }

  // Past the last screen (space held through a few of the demo's pauses):
  // the thunderstorm goes on, the voice stays paused, and F4 still oinks.
  demo.Press("space", 700ms);
  {
    const Heard heard = ListenAfterSettling(demo);
    SCOPED_TRACE("past screen 4: " + heard.Describe());
    EXPECT_EQ(heard.streams, std::set<std::string>{"thunderstorm"});
    EXPECT_LT(heard.speech, kQuiet);
  }
  // The demo may still be in the pause of the last space it saw, and a
  // press that begins and ends within one pause is never seen: hold longer.
  const int64_t beforeOink = demo.Audio().Frames();
  demo.Press("F4", 400ms);
  demo.Skip(kOinkSeconds);
  {
    const Heard heard =
        Analyse(demo.Audio().Mono(beforeOink, beforeOink + AudioCapture::FramesIn(kOinkSeconds)));
    SCOPED_TRACE("F4 past screen 4: " + heard.Describe());
    EXPECT_EQ(heard.streams.count("oink"), 1u) << "F4 should oink past the last screen";
  }

  EXPECT_EQ(demo.EndWithEscape(), std::optional<int>(0)) << demo.Stderr();
}

// The oink's amplitude over successive 50 ms windows of `mix`.
std::vector<double> OinkLevels(const std::vector<float>& mix) {
  constexpr int64_t kStep = AudioCapture::kRate / 20;
  std::vector<double> levels;
  for (size_t at = 0; at + kStep <= mix.size(); at += kStep) {
    const std::vector<float> part(mix.begin() + static_cast<long>(at),
                                  mix.begin() + static_cast<long>(at + kStep));
    levels.push_back(ToneAmplitude(part, kTones[4].hz));
  }
  return levels;
}

TEST(Showreel, HoldingF4PlaysTheOinkOnceThroughWithoutRestartingIt) {
  ShowreelRun demo(WithToneSounds());
  ASSERT_TRUE(demo.WaitForWindow()) << demo.Stderr();
  ASSERT_TRUE(
      demo.WaitForPicture("screen 0", [](const Screenshot& s) { return ScreenShown(s) == 0; }));
  demo.Skip(kSettle);

  // Hold F4 until the output holds a second of the oink, then let go.
  const int64_t from = demo.Audio().Frames();
  ASSERT_TRUE(demo.Input().KeyDown("F4"));
  int64_t onset = -1;
  const bool heard = testsupport::WaitUntil(
      [&] {
        const std::vector<float> mix = demo.Audio().Mono(from, demo.Audio().Frames());
        const std::vector<double> levels = OinkLevels(mix);
        for (size_t i = 0; onset < 0 && i < levels.size(); ++i)
          if (levels[i] > kOinkFrom / 2)
            onset = from + static_cast<int64_t>(i) * (AudioCapture::kRate / 20);
        return onset >= 0 && demo.Audio().Frames() >= onset + AudioCapture::FramesIn(1.0);
      },
      10s, 20ms);
  demo.Input().KeyUp("F4");
  ASSERT_TRUE(heard) << "F4 held should oink";

  // Its whole length and as long again after it.
  demo.Skip(2 * kOinkSeconds);
  const std::vector<double> levels =
      OinkLevels(demo.Audio().Mono(onset, onset + AudioCapture::FramesIn(2 * kOinkSeconds)));
  ASSERT_GE(levels.size(), 55u);
  auto at = [&](double seconds) { return levels.at(static_cast<size_t>(seconds * 20)); };
  // Played from the start once: it climbs while the key is held, as far as
  // the file goes (restarted on every frame it would stay at its quiet start).
  EXPECT_GT(at(0.9), 2 * at(0.2)) << "the oink should play on, not restart";
  EXPECT_GT(at(1.3), kOinkFrom + 0.6 * (kOinkTo - kOinkFrom));
  // Once through, it stays silent: the key was let go before its end.
  EXPECT_LT(at(2.0), kSilent);
  EXPECT_LT(at(2.6), kSilent);
  // Meanwhile the start music went on.
  EXPECT_GT(
      ToneAmplitude(demo.Audio().Mono(onset, onset + AudioCapture::FramesIn(1.0)), kTones[0].hz),
      kPlaying);

  EXPECT_EQ(demo.EndWithEscape(), std::optional<int>(0)) << demo.Stderr();
}

}  // namespace
}  // namespace showreeltest
