// The desktop output: one SDL2 audio device whose callback mixes, and a
// feeder thread that keeps the channels' rings topped up, so that decoding
// never runs in the callback.
#include "platform/audio_output.h"

#include <SDL.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/mixer.h"

namespace audio {

namespace {

// How often the feeder looks for rings to top up. Rings hold far more than
// this (see the producers), so a late wake-up costs nothing audible.
constexpr auto kFeedInterval = std::chrono::milliseconds(5);

struct Output {
  SDL_AudioDeviceID device = 0;
  std::thread feeder;
  std::mutex feederMutex;
  std::condition_variable feederWake;
  bool feederStop = false;
};

Output& output() {
  static Output* const instance = new Output;  // like the mixer, never destroyed
  return *instance;
}

void callback(void* /*userdata*/, uint8_t* stream, int len) {
  mixer().mix(reinterpret_cast<int16_t*>(stream), len / int(kOutputChannels * sizeof(int16_t)));
}

void feed(Output& out) {
  std::unique_lock<std::mutex> wait(out.feederMutex);
  while (!out.feederStop) {
    wait.unlock();
    mixer().refill();
    wait.lock();
    out.feederWake.wait_for(wait, kFeedInterval, [&out] { return out.feederStop; });
  }
}

// SDL's name for output `device` (-1: null, the default); false when there
// is no such output.
bool deviceName(int device, const char** name) {
  *name = nullptr;
  if (device == -1) return true;
  if (device < 1) return false;
  *name = SDL_GetAudioDeviceName(device - 1, 0);
  return *name != nullptr;
}

SDL_AudioDeviceID openDevice(const char* name) {
  SDL_AudioSpec want{};
  want.freq = kOutputRate;
  want.format = AUDIO_S16SYS;
  want.channels = kOutputChannels;
  want.samples = kCallbackFrames;
  want.callback = &callback;
  SDL_AudioSpec have{};
  // No allowed changes: SDL converts to whatever the device really wants,
  // so the callback always sees exactly this format.
  return SDL_OpenAudioDevice(name, 0, &want, &have, 0);
}

}  // namespace

bool openOutput(int device) {
  Output& out = output();
  if (out.device != 0) return false;
  // SDL would otherwise turn SIGINT and SIGTERM into quit events that
  // nobody reads here, and the demo could no longer be stopped by them.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Succeeds even without sound hardware; only opening the device tells.
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  const char* name = nullptr;
  const SDL_AudioDeviceID id = deviceName(device, &name) ? openDevice(name) : 0;
  if (id == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }

  mixer().resetMixedFrames();
  {
    std::lock_guard<std::mutex> lk(out.feederMutex);
    out.feederStop = false;
  }
  out.feeder = std::thread([&out] { feed(out); });
  out.device = id;
  SDL_PauseAudioDevice(id, 0);
  return true;
}

void closeOutput() {
  Output& out = output();
  if (out.device == 0) return;
  // Closing waits for a running callback to finish.
  SDL_CloseAudioDevice(out.device);
  out.device = 0;
  {
    std::lock_guard<std::mutex> lk(out.feederMutex);
    out.feederStop = true;
  }
  out.feederWake.notify_all();
  out.feeder.join();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool outputIsOpen() { return output().device != 0; }

}  // namespace audio
