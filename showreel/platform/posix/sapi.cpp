// The Linux voice (sapi.h): espeak-ng (default English voice) makes the
// speech on the voice's own thread, and it plays through the same output as
// the audio streams (mixer.h).
#include "platform/sapi.h"

#include <espeak-ng/speak_lib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/audio_debug.h"
#include "platform/audio_output.h"
#include "platform/convert.h"
#include "platform/mixer.h"
#include "platform/posix/sapi_text.h"

namespace {

// About 370 ms of speech ahead of the output: the engine is much faster
// than real time, so this only has to bridge the gaps between its chunks.
constexpr std::size_t kVoiceRingFrames = 16384;
constexpr std::size_t kMaxWaitingTexts = 1000;
// How often a waiting producer or a synchronous Speak looks again. The
// output callback never signals, so that it never touches a lock of ours.
constexpr auto kPoll = std::chrono::milliseconds(5);

int synthCallback(short* wav, int samples, espeak_EVENT* events);

// espeak-ng is one engine per process with global settings: it is loaded
// once and used by one thread at a time (under `mutex`).
struct Engine {
  std::once_flag loaded;
  int sampleRate = 0;  // 0: could not be loaded
  std::mutex mutex;
};

Engine& engine() {
  static Engine* const instance = new Engine;  // voices may outlive main()
  return *instance;
}

// The engine's sample rate once loaded, 0 when it (or its data) is missing.
int loadEngine() {
  Engine& e = engine();
  std::call_once(e.loaded, [&e] {
    // DONT_EXIT: without its data the engine would otherwise end the process.
    const int rate =
        espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
    if (rate <= 0 || espeak_SetVoiceByName("en") != EE_OK) return;
    espeak_SetSynthCallback(synthCallback);
    e.sampleRate = rate;
  });
  return e.sampleRate;
}

struct Utterance {
  std::vector<speech_text::Segment> segments;
  // Guarded by the voice's mutex: set once its last frame is in the ring,
  // with the ring's write count at that moment.
  bool synthesised = false;
  uint64_t endFrame = 0;
};

class SpVoice final : public ISpVoice {
 public:
  explicit SpVoice(int engineRate)
      : channel_(std::make_shared<audio::Channel>(kVoiceRingFrames)),
        convert_(audio::makeConverter(engineRate, 1)) {}

  // Second half of construction; false leaves the voice unusable.
  bool start() {
    if (!convert_) return false;
    {
      std::lock_guard<std::mutex> lk(audio::mixer().lock());
      channel_->state = audio::ChannelState::Playing;  // an empty ring just plays silence
    }
    audio::mixer().add(channel_);
    worker_ = std::thread([this] { run(); });
    return true;
  }

  ULONG AddRef() override { return ++refs_; }

  ULONG Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT Speak(const wchar_t* text, DWORD flags, ULONG* streamNumber) override {
    if (!text) return E_POINTER;
    auto utterance = std::make_shared<Utterance>();
    utterance->segments = speech_text::parse(text, (flags & SPF_IS_XML) != 0);

    std::unique_lock<std::mutex> lk(mutex_);
    if (!paused_ && queue_.size() >= kMaxWaitingTexts) return E_OUTOFMEMORY;
    if (streamNumber) *streamNumber = nextStreamNumber_;
    ++nextStreamNumber_;
    // A paused voice is never resumed, so what it is told now is never heard.
    if (paused_ || utterance->segments.empty()) return S_OK;
    queue_.push_back(utterance);
    wake_.notify_all();
    if (flags & SPF_ASYNC) return S_OK;

    for (;;) {
      if (paused_) return S_OK;
      if (utterance->synthesised && channel_->played.load() >= utterance->endFrame) return S_OK;
      // Without an output nothing is ever heard; do not wait for ever.
      if (!audio::outputIsOpen()) return S_OK;
      wake_.wait_for(lk, kPoll);
    }
  }

  HRESULT Pause() override {
    {
      std::lock_guard<std::mutex> lk(mutex_);
      paused_ = true;
    }
    {
      std::lock_guard<std::mutex> lk(audio::mixer().lock());
      channel_->state = audio::ChannelState::Stopped;
    }
    wake_.notify_all();
    return S_OK;
  }

  bool speaking() {
    std::lock_guard<std::mutex> lk(mutex_);
    return !paused_ && (!queue_.empty() || busy_ || channel_->ring.readable() > 0);
  }

  uint64_t playedFrames() const { return channel_->played.load(); }

  // From the engine's callback, on the worker thread. False: stop synthesis.
  bool deliver(const short* wav, int samples) {
    if (samples > 0 && !convert_->put(wav, samples)) return false;
    return drain();
  }

 private:
  ~SpVoice() override {
    {
      std::lock_guard<std::mutex> lk(mutex_);
      releasing_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
    audio::mixer().remove(channel_.get());
  }

  void run() {
    for (;;) {
      std::shared_ptr<Utterance> utterance;
      {
        std::unique_lock<std::mutex> lk(mutex_);
        wake_.wait(lk, [this] { return releasing_ || (!paused_ && !queue_.empty()); });
        if (releasing_) return;
        utterance = queue_.front();
        queue_.pop_front();
        busy_ = true;
      }
      const bool complete = synthesise(*utterance);
      {
        std::lock_guard<std::mutex> lk(mutex_);
        busy_ = false;
        utterance->synthesised = true;
        utterance->endFrame = written_;
      }
      wake_.notify_all();
      if (!complete) convert_->clear();
    }
  }

  // Turns one text into sound in the ring. False when cut short.
  bool synthesise(const Utterance& utterance) {
    Engine& e = engine();
    std::lock_guard<std::mutex> lk(e.mutex);
    current = this;
    stopped_ = false;
    for (std::size_t i = 0; i < utterance.segments.size() && !stopped_; ++i) {
      const auto& segment = utterance.segments[i];
      espeak_SetParameter(espeakRATE, segment.rate, 0);
      espeak_SetParameter(espeakPITCH, segment.pitch, 0);
      // The sentence pause only after the last part, so that a change of
      // pitch or rate does not break the text up.
      const unsigned flags =
          espeakCHARS_UTF8 | (i + 1 == utterance.segments.size() ? espeakENDPAUSE : 0);
      espeak_Synth(segment.text.c_str(), segment.text.size() + 1, 0, POS_CHARACTER, 0, flags,
                   nullptr, nullptr);
    }
    current = nullptr;
    if (stopped_) return false;
    convert_->flush();
    return drain();
  }

  // Moves converted sound into the ring, waiting for room. False (and
  // stopped_) when the voice is paused or released meanwhile.
  bool drain() {
    int16_t frames[2048 * audio::kOutputChannels];
    for (;;) {
      const int got = convert_->get(frames, 2048);
      if (got <= 0) return true;
      std::size_t count = std::size_t(got), done = 0;
      while (done < count) {
        done += channel_->ring.write(frames + done * audio::kOutputChannels, count - done);
        if (done == count) break;
        std::unique_lock<std::mutex> lk(mutex_);
        if (paused_ || releasing_) {
          stopped_ = true;
          return false;
        }
        wake_.wait_for(lk, kPoll);
      }
      written_ += count;
    }
  }

 public:
  // The voice whose text the engine is turning into sound on this thread.
  static thread_local SpVoice* current;

 private:
  std::atomic<ULONG> refs_{1};
  std::shared_ptr<audio::Channel> channel_;
  std::unique_ptr<audio::Converter> convert_;  // engine rate mono -> output; worker thread only

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::shared_ptr<Utterance>> queue_;
  bool busy_ = false;
  bool paused_ = false;
  bool releasing_ = false;
  ULONG nextStreamNumber_ = 1;

  // Worker thread only.
  uint64_t written_ = 0;
  bool stopped_ = false;

  std::thread worker_;
};

thread_local SpVoice* SpVoice::current = nullptr;

int synthCallback(short* wav, int samples, espeak_EVENT* /*events*/) {
  SpVoice* voice = SpVoice::current;
  if (!voice) return 1;
  if (!wav) return 0;  // end of this text
  return voice->deliver(wav, samples) ? 0 : 1;
}

}  // namespace

ISpVoice* newSpVoice() {
  const int rate = loadEngine();
  if (rate <= 0) return nullptr;
  auto* voice = new SpVoice(rate);
  if (!voice->start()) {
    voice->Release();
    return nullptr;
  }
  return voice;
}

namespace audio_debug {

bool voiceSpeaking(ISpVoice* voice) {
  auto* v = dynamic_cast<SpVoice*>(voice);
  return v && v->speaking();
}

uint64_t voicePlayedFrames(ISpVoice* voice) {
  auto* v = dynamic_cast<SpVoice*>(voice);
  return v ? v->playedFrames() : 0;
}

std::string spokenPhonemes(const wchar_t* text) {
  if (loadEngine() <= 0) return {};
  std::string words;
  for (const auto& segment : speech_text::parse(text, true)) words += segment.text + " ";
  std::string phonemes;
  std::lock_guard<std::mutex> lk(engine().mutex);
  const void* at = words.c_str();
  while (at) {
    const char* clause = espeak_TextToPhonemes(&at, espeakCHARS_UTF8, 0);
    if (!clause) break;
    if (!phonemes.empty() && *clause) phonemes += ' ';
    phonemes += clause;
  }
  return phonemes;
}

}  // namespace audio_debug
