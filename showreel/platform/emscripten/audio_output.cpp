// The browser's output: Web Audio. An AudioContext, made when the output
// opens, plays a ScriptProcessorNode (stereo, 1024 frames a buffer) whose
// onaudioprocess calls showreel_audio_process below: it tops the channels
// up (there are no threads here, so this is the feeder's pass), mixes one
// buffer into the wasm heap as floats, and the page's side copies it to the
// node's two channels.
//
// The context asks for the mixer's 44.1 kHz; a browser that will not run at
// that rate gets a context at its own rate, and the mix is converted to it
// with our linear converter (convert.h) before it is handed over.
//
// Browsers keep a context silent until the page has had a key or a click:
// the first keydown, mousedown, pointerdown, touchend or click resumes it, and so
// does Module.resumeAudio(), for the page to call itself. Module.showreelAudio
// is {context, node, framesMixed, lastPeak}: what the page's tests tap, the
// frames the mixer has mixed (44.1 kHz) and the peak (0..1) of the last
// buffer handed over.
#include "platform/audio_output.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <vector>

#include "platform/convert.h"
#include "platform/mixer.h"

namespace {

// Largest buffer the node is asked for: the context's own rate may be up
// to four times the mixer's.
constexpr int kLargestBuffer = 4 * audio::kCallbackFrames;

// What one call hands to the page, read there by offset: the two sides'
// offsets are passed to the page's side when the output opens.
struct Handover {
  double framesMixed;
  float peak;
  float unused;
  float left[kLargestBuffer];
  float right[kLargestBuffer];
};
static_assert(offsetof(Handover, framesMixed) == 0 && offsetof(Handover, peak) == 8,
              "onaudioprocess reads these at fixed offsets");

struct Output {
  bool open = false;
  int contextRate = 0;
  // Null while the context runs at the mixer's rate.
  std::unique_ptr<audio::Converter> toContext;
  std::vector<int16_t> pcm = std::vector<int16_t>(kLargestBuffer * audio::kOutputChannels);
  Handover handover{};
};

Output& output() {
  static Output* const instance = new Output;
  return *instance;
}

// Mixes `frames` frames at the context's rate into out.pcm.
void mixAtContextRate(Output& out, int frames) {
  audio::Mixer& mixer = audio::mixer();
  if (!out.toContext) {
    mixer.mix(out.pcm.data(), frames);
    return;
  }
  int16_t part[256 * audio::kOutputChannels];
  while (out.toContext->available() < frames) {
    mixer.mix(part, 256);
    out.toContext->put(part, 256);
  }
  out.toContext->get(out.pcm.data(), frames);
}

// The context and its node, made at 44.1 kHz where the browser allows;
// 0 when the page has no Web Audio, else the context's rate.
// clang-format off
EM_JS(int, webAudioOpen, (int wantedRate, int bufferFrames, int leftOffset, int rightOffset), {
  var Context = typeof AudioContext !== 'undefined' ? AudioContext :
                typeof webkitAudioContext !== 'undefined' ? webkitAudioContext : null;
  if (!Context) return 0;
  var context;
  try {
    context = new Context({sampleRate: wantedRate});
  } catch (notThisRate) {
    try { context = new Context(); } catch (none) { return 0; }
  }
  var node = context.createScriptProcessor(bufferFrames, 0, 2);
  var audio = {context: context, node: node, framesMixed: 0, lastPeak: 0};
  node.onaudioprocess = function(event) {
    var buffer = event.outputBuffer;
    var frames = buffer.length;
    var at = _showreel_audio_process(frames);
    var left = buffer.getChannelData(0), right = buffer.getChannelData(1);
    if (!at) { left.fill(0); right.fill(0); return; }
    var leftAt = (at >> 2) + leftOffset, rightAt = (at >> 2) + rightOffset;
    left.set(HEAPF32.subarray(leftAt, leftAt + frames));
    right.set(HEAPF32.subarray(rightAt, rightAt + frames));
    audio.framesMixed = HEAPF64[at >> 3];
    audio.lastPeak = HEAPF32[(at >> 2) + 2];
  };
  node.connect(context.destination);
  var resume = function() {
    if (context.state === 'suspended') return context.resume();
    return Promise.resolve();
  };
  var gestures = ['keydown', 'mousedown', 'pointerdown', 'touchend', 'click'];
  var onGesture = function() {
    resume().then(function() {
      if (context.state !== 'running') return;
      gestures.forEach(function(name) { window.removeEventListener(name, onGesture, true); });
    });
  };
  if (typeof window !== 'undefined')
    gestures.forEach(function(name) { window.addEventListener(name, onGesture, true); });
  audio.stopListening = function() {
    if (typeof window !== 'undefined')
      gestures.forEach(function(name) { window.removeEventListener(name, onGesture, true); });
  };
  Module['showreelAudio'] = audio;
  Module['resumeAudio'] = resume;
  return context.sampleRate;
});

EM_JS(void, webAudioClose, (), {
  var audio = Module['showreelAudio'];
  if (!audio) return;
  audio.stopListening();
  audio.node.onaudioprocess = null;
  audio.node.disconnect();
  audio.context.close();
  Module['resumeAudio'] = function() { return Promise.resolve(); };
});
// clang-format on

}  // namespace

// One buffer for the page: `frames` frames at the context's rate; null when
// the output is closed or the buffer is larger than the node was asked for.
extern "C" EMSCRIPTEN_KEEPALIVE void* showreel_audio_process(int frames) {
  Output& out = output();
  if (!out.open || frames < 1 || frames > kLargestBuffer) return nullptr;
  audio::mixer().refill();
  mixAtContextRate(out, frames);

  Handover& h = out.handover;
  int peak = 0;
  for (int f = 0; f < frames; ++f) {
    const int16_t l = out.pcm[f * 2], r = out.pcm[f * 2 + 1];
    h.left[f] = float(l) / 32768.0f;
    h.right[f] = float(r) / 32768.0f;
    peak = std::max({peak, std::abs(int(l)), std::abs(int(r))});
  }
  h.peak = float(peak) / 32768.0f;
  h.framesMixed = double(audio::mixer().mixedFrames());
  return &h;
}

namespace audio {

bool openOutput(int device) {
  Output& out = output();
  // The page has one output: the default, which is also the first.
  if (out.open || (device != -1 && device != 1)) return false;
  const int rate =
      webAudioOpen(kOutputRate, kCallbackFrames, int(offsetof(Handover, left) / sizeof(float)),
                   int(offsetof(Handover, right) / sizeof(float)));
  if (rate <= 0) return false;
  out.contextRate = rate;
  out.toContext = rate == kOutputRate ? nullptr : makeLinearConverter(kOutputRate, 2, rate);
  mixer().resetMixedFrames();
  out.open = true;
  return true;
}

void closeOutput() {
  Output& out = output();
  if (!out.open) return;
  webAudioClose();
  out.open = false;
  out.toContext.reset();
}

bool outputIsOpen() { return output().open; }

}  // namespace audio
