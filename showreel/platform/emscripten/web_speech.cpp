// The browser's voice (sapi.h): the page's speech synthesis, Web Speech's
// window.speechSynthesis, the counterpart of the Windows speech API. Each
// segment of a text (posix/sapi_text.h: the same tags, read the same way as
// on Linux) becomes one SpeechSynthesisUtterance of the text as written,
// with its pitch and rate on Web Speech's scales (utteranceRate,
// utterancePitch); the browser queues them and speaks them in order.
//
// A page without speechSynthesis has no voice: CoCreateInstance fails. One
// that has it but no voice to speak with (headless Chromium) takes the
// utterances and says nothing, and the demo runs on.
//
// For the page's tests, Module.showreelSpeech holds what the voice was told:
// `log`, one line per call as the Windows build writes to its speech log
// ("Speak <flags> <text>", "Pause"), and `utterances`, {text, rate, pitch}
// for each utterance handed to the browser; each keeps its last 1000
// entries.
#include <emscripten.h>

#include <atomic>
#include <string>

#include "platform/posix/sapi_text.h"
#include "platform/sapi.h"

namespace {

constexpr int kMaxWaitingTexts = 1000;

// clang-format off
EM_JS(int, webSpeechAvailable, (), {
  if (typeof speechSynthesis === 'undefined' || !speechSynthesis) return 0;
  if (!Module['showreelSpeech'])
    Module['showreelSpeech'] = {log: [], utterances: [], waiting: [], texts: 0};
  return 1;
});

EM_JS(void, webSpeechLog, (const char* line), {
  var log = Module['showreelSpeech'].log;
  log.push(UTF8ToString(line));
  if (log.length > 1000) log.shift();
});

// Texts the browser still holds: an utterance leaves when it ends or fails
// (cancel fails every one that waits).
EM_JS(int, webSpeechWaiting, (), {
  return Module['showreelSpeech'].texts;
});

EM_JS(void, webSpeechBeginText, (), {
  Module['showreelSpeech'].texts++;
});

// One utterance; the last of a text ends it.
EM_JS(void, webSpeechSay, (const char* text, double rate, double pitch, int lastOfText), {
  var speech = Module['showreelSpeech'];
  if (typeof SpeechSynthesisUtterance === 'undefined') {
    if (lastOfText) speech.texts--;
    return;
  }
  var utterance = new SpeechSynthesisUtterance(UTF8ToString(text));
  utterance.rate = rate;
  utterance.pitch = pitch;
  // Held here until done: Chromium drops the events of an utterance nothing
  // refers to.
  speech.waiting.push(utterance);
  var done = function() {
    var at = speech.waiting.indexOf(utterance);
    if (at < 0) return;  // dropped by webSpeechStop, already uncounted
    speech.waiting.splice(at, 1);
    if (lastOfText) speech.texts--;
  };
  utterance.onend = done;
  utterance.onerror = done;
  speech.utterances.push({text: utterance.text, rate: rate, pitch: pitch});
  if (speech.utterances.length > 1000) speech.utterances.shift();
  speechSynthesis.speak(utterance);
});

EM_JS(void, webSpeechStop, (), {
  speechSynthesis.pause();
  speechSynthesis.cancel();
  var speech = Module['showreelSpeech'];
  speech.waiting = [];
  speech.texts = 0;
});
// clang-format on

class WebVoice final : public ISpVoice {
 public:
  ULONG AddRef() override { return ++refs_; }

  ULONG Release() override {
    const ULONG left = --refs_;
    if (left == 0) {
      stop();
      delete this;
    }
    return left;
  }

  // Asynchronous or not, it returns at once: the page's thread cannot wait
  // for the browser to speak.
  HRESULT Speak(const wchar_t* text, DWORD flags, ULONG* streamNumber) override {
    if (!text) return E_POINTER;
    webSpeechLog(("Speak " + std::to_string(flags) + " " + speech_text::utf8(text)).c_str());
    if (!paused_ && webSpeechWaiting() >= kMaxWaitingTexts) return E_OUTOFMEMORY;
    if (streamNumber) *streamNumber = nextStreamNumber_;
    ++nextStreamNumber_;
    // A paused voice is never resumed, so what it is told now is never heard.
    if (paused_) return S_OK;
    const auto segments =
        speech_text::parse(text, (flags & SPF_IS_XML) != 0, speech_text::Letters::AsWritten);
    if (segments.empty()) return S_OK;
    webSpeechBeginText();
    for (std::size_t i = 0; i < segments.size(); ++i)
      webSpeechSay(segments[i].text.c_str(), speech_text::utteranceRate(segments[i].rate),
                   speech_text::utterancePitch(segments[i].pitch), i + 1 == segments.size());
    return S_OK;
  }

  HRESULT Pause() override {
    webSpeechLog("Pause");
    paused_ = true;
    stop();
    return S_OK;
  }

 private:
  ~WebVoice() override = default;

  // Silences the voice and drops what it still had to say.
  void stop() { webSpeechStop(); }

  std::atomic<ULONG> refs_{1};
  bool paused_ = false;
  ULONG nextStreamNumber_ = 1;
};

}  // namespace

ISpVoice* newSpVoice() { return webSpeechAvailable() ? new WebVoice : nullptr; }
