// The speech voice and the demo's four speech functions, heard through SDL's
// disk driver.
#include "speech.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "audio_support.h"
#include "platform/audio_debug.h"
#include "platform/bass.h"

using namespace audio_test;

namespace {

// The same demo phrase as the text tests, clamped to the slowest rate and lowest pitch.
const wchar_t* const kPhrase =
    L"<pitch middle = '-200'/> <rate absspeed='-15'/> NU-CHeE Muzikki POGgNAaLi";

// Converts a frame count to seconds at the test output's rate kRate.
double seconds(uint64_t frames) { return double(frames) / kRate; }

class Speech : public testing::Test {
 protected:
  void SetUp() override {
    // Speech is long: let the disk output run several times faster than
    // real time (it still plays every frame, just sooner).
    useDiskOutput(dir.File("out.raw"), 4);
  }
  // Releasing the voice resets the shared voice and voiceReady, which tests outside this fixture
  // assert are empty when they start.
  void TearDown() override {
    releaseVoice();
    BASS_Free();
  }

  // As the demo starts: the voice first, then the output.
  void start() {
    // createVoice fills the shared voice pointer and sets voiceReady to 1; BASS_Init on the
    // default device follows only after that.
    ASSERT_TRUE(createVoice());
    ASSERT_EQ(voiceReady, 1);
    ASSERT_NE(voice, nullptr);
    ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr, nullptr));
  }

  // Polls for up to 60 seconds and returns false on timeout, so callers ASSERT on it.
  bool waitUntilSilent() {
    return waitUntil([] { return !audio_debug::voiceSpeaking(voice); }, std::chrono::seconds(60));
  }

  // The count is cumulative over the voice's life, which is why later phrases are measured by
  // subtracting earlier totals.
  uint64_t played() const { return audio_debug::voicePlayedFrames(voice); }

  TempDir dir;
};

TEST_F(Speech, PhraseIsSpokenAtTheSlowestRate) {
  start();
  speakText(kPhrase);
  EXPECT_TRUE(audio_debug::voiceSpeaking(voice)) << "speakText must not wait for the speech";
  ASSERT_TRUE(waitUntilSilent());
  const double slow = seconds(played());
  // About 3.9 s at the lowest rate; the default rate takes less than half.
  EXPECT_GT(slow, 3.0);
  EXPECT_LT(slow, 6.0);

  // The same words, spoken directly without the XML flag, so the default rate applies.
  voice->Speak(L"NU-CHeE Muzikki POGgNAaLi", SPF_ASYNC, nullptr);
  ASSERT_TRUE(waitUntilSilent());
  const double normal = seconds(played()) - slow;
  EXPECT_GT(normal, 1.0);
  EXPECT_LT(normal, slow / 1.8) << "the rate tag must slow the phrase down";

  // BASS_Free runs before the read so the disk output has written all of its data.
  const auto rec = [&] {
    BASS_Free();
    return readStereo(dir.File("out.raw"));
  }();
  // rec holds two samples per frame, so rec.size() / 2 is the recording's length in frames.
  EXPECT_GT(peakAmplitude(rec, 0, rec.size() / 2), 0.05) << "the speech reached the output";
}

TEST_F(Speech, PitchTagChangesTheVoice) {
  start();
  // Without SPF_ASYNC, Speak returns once the phrase has been heard, so mixedFrames just after it
  // marks where the low phrase ends.
  ASSERT_EQ(voice->Speak(L"<pitch absmiddle='-10'/>How are you today", SPF_IS_XML, nullptr), S_OK);
  const uint64_t lowEnd = audio_debug::mixedFrames();
  ASSERT_EQ(voice->Speak(L"<pitch absmiddle='10'/>How are you today", SPF_IS_XML, nullptr), S_OK);
  BASS_Free();
  const auto rec = readStereo(dir.File("out.raw"));
  // The boundary is in samples, two per frame, capped at the recording's size.
  const std::size_t split = std::min(rec.size(), std::size_t(lowEnd) * 2);
  const double low = voicePitch({rec.begin(), rec.begin() + long(split)});
  const double high = voicePitch({rec.begin() + long(split), rec.end()});
  EXPECT_GT(low, 0);
  // The high-pitched phrase must measure at least 1.5 times the low one.
  EXPECT_GT(high, low * 1.5);
}

TEST_F(Speech, TwoCopiesTakeTwiceAsLong) {
  start();
  speakText(kPhrase);
  ASSERT_TRUE(waitUntilSilent());
  const double once = seconds(played());

  speakText(kPhrase);
  speakText(kPhrase);
  ASSERT_TRUE(waitUntilSilent());
  const double twice = seconds(played()) - once;
  // Two queued copies should take twice as long as one, within 10 percent.
  EXPECT_NEAR(twice / once, 2.0, 0.1);
}

TEST_F(Speech, TextWaitsForTheOutput) {
  // Here the voice exists before any output: the speech stays queued with no frames played until
  // BASS_Init, then plays out.
  ASSERT_TRUE(createVoice());
  speakText(L"hello");
  EXPECT_TRUE(audio_debug::voiceSpeaking(voice));
  EXPECT_EQ(played(), 0u);
  ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr, nullptr));
  ASSERT_TRUE(waitUntilSilent());
  EXPECT_GT(seconds(played()), 0.2);
}

TEST_F(Speech, PauseStopsTheVoiceForGood) {
  start();
  speakText(kPhrase);
  speakText(kPhrase);
  // Lets at least half a second play before pausing, so the recording holds speech before the
  // pause.
  ASSERT_TRUE(waitUntil([&] { return played() >= uint64_t(0.5 * kRate); }));
  pauseVoice();
  const uint64_t pausedAt = played();
  const uint64_t mixedAtPause = audio_debug::mixedFrames();
  EXPECT_FALSE(audio_debug::voiceSpeaking(voice));

  speakText(kPhrase);  // a paused voice stays silent
  ASSERT_TRUE(waitForOutput(uint64_t(1.0 * kRate)));
  EXPECT_EQ(played(), pausedAt);
  pauseVoice();  // again, as screen 4 does every frame
  EXPECT_EQ(played(), pausedAt);

  BASS_Free();
  const auto rec = readStereo(dir.File("out.raw"));
  // The file may start a buffer or two before the first mix.
  const std::size_t quietFrom = std::size_t(mixedAtPause) + 4096;
  // At least half a second of recording must follow the margin, or the silence check would prove
  // nothing.
  ASSERT_GT(rec.size() / 2, quietFrom + std::size_t(0.5 * kRate));
  EXPECT_GT(peakAmplitude(rec, 0, std::size_t(mixedAtPause)), 0.05);
  // Everything after the margin must be exactly zero, not just quiet.
  EXPECT_EQ(peakAmplitude(rec, quietFrom, rec.size() / 2), 0.0);
}

TEST_F(Speech, SpeakWithoutAsyncWaitsUntilHeard) {
  start();
  ASSERT_EQ(voice->Speak(L"Hello there", SPF_DEFAULT, nullptr), S_OK);
  // SPF_DEFAULT blocks, so the voice has already stopped and played over 0.4 s by the time Speak
  // returns.
  EXPECT_FALSE(audio_debug::voiceSpeaking(voice));
  EXPECT_GT(seconds(played()), 0.4);
}

TEST_F(Speech, SpeechAndStreamsShareTheOutput) {
  start();
  // A 10 second, 440 Hz tone at amplitude 0.2 keeps playing under the whole phrase.
  writeOgg(dir.File("tone.ogg"), 44100, 2, 10.0, [](double t, int) { return 0.2 * sine(t, 440); });
  const HSTREAM music = BASS_StreamCreateFile(FALSE, dir.File("tone.ogg").c_str(), 0, 0, 0);
  ASSERT_NE(music, 0u);
  ASSERT_TRUE(BASS_ChannelPlay(music, FALSE));
  speakText(kPhrase);
  ASSERT_TRUE(waitUntilSilent());
  EXPECT_EQ(audio_debug::streamState(music), audio_debug::StreamState::Playing);
  const uint64_t speech = played();

  BASS_Free();
  const auto rec = readStereo(dir.File("out.raw"));
  const auto runs = soundRuns(rec);
  ASSERT_FALSE(runs.empty());
  // While the voice speaks the tone goes on, and there is more than the tone.
  const std::size_t from = runs[0].begin + std::size_t(speech / 4), to = from + kRate / 2;
  // The tone alone must stay near 0.2 while the peak goes above 0.25, which shows speech was mixed
  // on top of it.
  EXPECT_NEAR(toneAmplitude(rec, from, to, 440), 0.2, 0.03);
  EXPECT_GT(peakAmplitude(rec, from, to), 0.25);
}

TEST(SpeechFunctions, WithoutAVoiceNothingHappens) {
  // A plain test, not the fixture: it relies on earlier fixtures' TearDown having left no voice.
  ASSERT_EQ(voice, nullptr);
  ASSERT_EQ(voiceReady, 0);
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  const int comBefore = audio_debug::comInitCount();
  speakText(kPhrase);
  pauseVoice();
  releaseVoice();
  EXPECT_EQ(audio_debug::comInitCount(), comBefore) << "no CoUninitialize without a voice";
  EXPECT_EQ(voice, nullptr);
  EXPECT_EQ(voiceReady, 0);
  CoUninitialize();
}

TEST(SpeechFunctions, CreateThenRelease) {
  const int comBefore = audio_debug::comInitCount();
  ASSERT_TRUE(createVoice());
  EXPECT_EQ(voiceReady, 1);
  EXPECT_NE(voice, nullptr);
  // Creating the voice adds one COM initialization and releasing it removes it again.
  EXPECT_EQ(audio_debug::comInitCount(), comBefore + 1);
  releaseVoice();
  EXPECT_EQ(voice, nullptr);
  EXPECT_EQ(voiceReady, 0);
  EXPECT_EQ(audio_debug::comInitCount(), comBefore);
}

TEST(SpeechFunctions, CoCreateInstanceChecksItsArguments) {
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  // out starts as a non-null value, so the check after the call shows a failed create clears it.
  void* out = reinterpret_cast<void*>(1);
  // A wrong class id gives REGDB_E_CLASSNOTREG, a wrong interface E_NOINTERFACE, a null out
  // pointer E_POINTER, and any call after CoUninitialize CO_E_NOTINITIALIZED.
  EXPECT_EQ(CoCreateInstance(IID_ISpVoice, nullptr, CLSCTX_ALL, IID_ISpVoice, &out),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(CoCreateInstance(CLSID_SpVoice, nullptr, CLSCTX_ALL, CLSID_SpVoice, &out),
            E_NOINTERFACE);
  EXPECT_EQ(CoCreateInstance(CLSID_SpVoice, nullptr, CLSCTX_ALL, IID_ISpVoice, nullptr), E_POINTER);
  CoUninitialize();
  EXPECT_EQ(CoCreateInstance(CLSID_SpVoice, nullptr, CLSCTX_ALL, IID_ISpVoice, &out),
            CO_E_NOTINITIALIZED);
}

// Runs in a fresh process (the engine loads once per process).
TEST(SpeechFunctionsDeathTest, CreationFailsCleanlyWithoutEngineData) {
  // The threadsafe style runs the child in a fresh process, so the engine has not been loaded
  // there yet.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child points ESPEAK_DATA_PATH at a new empty folder and exits 42 only if createVoice fails
  // and leaves voice null and voiceReady 0. It exits 1 if that state is wrong and 2 if the folder
  // cannot be made.
  EXPECT_EXIT(
      {
        // A data folder without the engine's files.
        std::string empty =
            (std::filesystem::temp_directory_path() / "showreel-espeak-XXXXXX").string();
        if (!mkdtemp(empty.data())) std::exit(2);
        setenv("ESPEAK_DATA_PATH", empty.c_str(), 1);
        const bool created = createVoice();
        std::filesystem::remove(empty);
        // Still alive: the engine did not end the process.
        std::exit(!created && voiceReady == 0 && voice == nullptr ? 42 : 1);
      },
      testing::ExitedWithCode(42), "");
}

}  // namespace
