// The one mix of the demo's sound, shared by the audio streams (bass.cpp)
// and, on Linux, the speech voice (posix/sapi.cpp). The system's output
// (audio_output.h) pulls it.
//
// Every source is a Channel: a ring of stereo 16-bit frames, already at the
// output rate, that its producer fills and the output drains through mix().
// mix() never decodes, never allocates and never waits for a producer: it
// only adds what the rings hold, so a slow decoder can at worst leave a gap,
// never stall the sound card. Channels that fill themselves (streams) are
// topped up by refill(), which the output calls: on a feeder thread of its
// own on the desktop, just before each mix in the browser, which has no
// threads. A source may also write its ring from a thread of its own (the
// Linux speech voice).
//
// Locking: one mutex guards the channel list and every channel's play state.
// mix() holds it for one mixing pass (copying and adding a buffer's worth of
// samples); callers hold it only to flip a state. Ring contents are handed
// over without the lock (single producer, single consumer).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace audio {

// Everything is mixed at this rate, stereo, signed 16-bit.
constexpr int kOutputRate = 44100;
constexpr int kOutputChannels = 2;
// Frames per output callback: about 23 ms at 44.1 kHz.
constexpr int kCallbackFrames = 1024;

// Single-producer single-consumer ring of interleaved stereo frames.
class FrameRing {
 public:
  explicit FrameRing(std::size_t capacityFrames);

  std::size_t capacity() const { return mask_ + 1; }
  std::size_t readable() const;
  std::size_t writable() const;
  // Producer side: copies up to n frames, returns how many fitted.
  std::size_t write(const int16_t* frames, std::size_t n);
  // Consumer side: copies up to n frames out, returns how many there were.
  std::size_t read(int16_t* frames, std::size_t n);
  // Empties the ring. Only while neither side is using it.
  void clear();

 private:
  std::vector<int16_t> samples_;
  std::size_t mask_;
  std::atomic<std::size_t> head_{0};  // frames written, ever
  std::atomic<std::size_t> tail_{0};  // frames read, ever
};

enum class ChannelState { Stopped, Playing, Ended };

class Channel {
 public:
  explicit Channel(std::size_t ringFrames);
  virtual ~Channel() = default;
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  // Called through Mixer::refill while the output runs; a channel that
  // fills itself tops up its ring here. Must not take the mixer's lock.
  virtual void refill() {}

  FrameRing ring;
  // Guarded by Mixer::lock(). Playing channels are drained by the output;
  // a Playing channel whose ring runs dry after inputDone becomes Ended.
  ChannelState state = ChannelState::Stopped;
  // Set by the producer once everything it will ever write is in the ring.
  std::atomic<bool> inputDone{false};
  // Frames the output has taken from this channel (since the owner last reset it).
  std::atomic<uint64_t> played{0};
};

class Mixer {
 public:
  void add(std::shared_ptr<Channel> channel);
  void remove(const Channel* channel);

  // One pass of topping up: every channel's refill(), outside the lock.
  void refill();
  // Adds what the playing channels hold into `frames` interleaved stereo
  // frames at the output rate; what a channel lacks is silence.
  void mix(int16_t* out, int frames);

  std::mutex& lock() { return mutex_; }
  // Frames mixed since the output was last opened.
  uint64_t mixedFrames() const { return mixed_.load(); }
  // For the output, as it opens.
  void resetMixedFrames() { mixed_.store(0); }

 private:
  std::mutex mutex_;
  std::vector<std::shared_ptr<Channel>> channels_;
  std::atomic<uint64_t> mixed_{0};
};

// The process-wide mixer. It is never destroyed, so sources that outlive
// main() (a voice nobody released) can still reach it safely.
Mixer& mixer();

}  // namespace audio
