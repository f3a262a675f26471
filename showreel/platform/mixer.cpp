/*
 * Mixes any number of audio channels into one stereo 16-bit stream. Each Channel owns a FrameRing:
 * its producer writes decoded frames in, and Mixer::mix reads them out, sums them and clamps the
 * sums. The ring's counters are atomics with acquire and release ordering, so one thread can write
 * while another reads without a lock. The Mixer's mutex guards only its channel list. refill works
 * on a copy of that list, so decoding never blocks mix.
 */
#include "platform/mixer.h"

#include <algorithm>
#include <cstring>

namespace audio {

namespace {

// Capacity becomes a power of two so that masking can replace modulo: 1000 gives 1024, and 0 gives
// 1.
std::size_t roundUpToPowerOfTwo(std::size_t n) {
  std::size_t p = 1;
  while (p < n) p <<= 1;
  return p;
}

}  // namespace

// ------------------------------------------------------------------ FrameRing

FrameRing::FrameRing(std::size_t capacityFrames)
    : samples_(roundUpToPowerOfTwo(capacityFrames) * kOutputChannels),
      mask_(roundUpToPowerOfTwo(capacityFrames) - 1) {}

// head_ and tail_ count every frame ever written and read, and are never wrapped; unsigned
// subtraction stays correct even after they overflow.
std::size_t FrameRing::readable() const {
  return head_.load(std::memory_order_acquire) - tail_.load(std::memory_order_acquire);
}

std::size_t FrameRing::writable() const { return capacity() - readable(); }

// Clamps n to the free space and copies in at most two runs, splitting where the buffer wraps.
// Only then does the release store of head_ publish the samples. For example, with capacity 1024,
// the masked head at 1000 and n = 50, the runs are 24 and 26 frames.
std::size_t FrameRing::write(const int16_t* frames, std::size_t n) {
  const std::size_t head = head_.load(std::memory_order_relaxed);
  const std::size_t tail = tail_.load(std::memory_order_acquire);
  n = std::min(n, capacity() - (head - tail));
  for (std::size_t done = 0; done < n;) {
    const std::size_t at = (head + done) & mask_;
    const std::size_t run = std::min(n - done, capacity() - at);
    std::memcpy(&samples_[at * kOutputChannels], frames + done * kOutputChannels,
                run * kOutputChannels * sizeof(int16_t));
    done += run;
  }
  head_.store(head + n, std::memory_order_release);
  return n;
}

// The reader's mirror of write: it takes at most what is readable, and the release store of tail_
// hands the space back to the writer.
std::size_t FrameRing::read(int16_t* frames, std::size_t n) {
  const std::size_t tail = tail_.load(std::memory_order_relaxed);
  const std::size_t head = head_.load(std::memory_order_acquire);
  n = std::min(n, head - tail);
  for (std::size_t done = 0; done < n;) {
    const std::size_t at = (tail + done) & mask_;
    const std::size_t run = std::min(n - done, capacity() - at);
    std::memcpy(frames + done * kOutputChannels, &samples_[at * kOutputChannels],
                run * kOutputChannels * sizeof(int16_t));
    done += run;
  }
  tail_.store(tail + n, std::memory_order_release);
  return n;
}

// Empties the ring by zeroing both counters, dropping any unread frames.
void FrameRing::clear() {
  head_.store(0, std::memory_order_release);
  tail_.store(0, std::memory_order_release);
}

// ------------------------------------------------------------------ Channel

Channel::Channel(std::size_t ringFrames) : ring(ringFrames) {}

// ------------------------------------------------------------------ Mixer

void Mixer::add(std::shared_ptr<Channel> channel) {
  std::lock_guard<std::mutex> lk(mutex_);
  channels_.push_back(std::move(channel));
}

// Removes every entry that points at channel; an unknown channel changes nothing.
void Mixer::remove(const Channel* channel) {
  std::lock_guard<std::mutex> lk(mutex_);
  channels_.erase(std::remove_if(channels_.begin(), channels_.end(),
                                 [channel](const auto& c) { return c.get() == channel; }),
                  channels_.end());
}

// Works in chunks of 256 frames so the sums stay on the stack. Channels that are not Playing are
// skipped and their rings are left unread.
void Mixer::mix(int16_t* out, int frames) {
  constexpr int kChunk = 256;
  int32_t sum[kChunk * kOutputChannels];
  int16_t part[kChunk * kOutputChannels];

  std::lock_guard<std::mutex> lk(mutex_);
  for (int start = 0; start < frames; start += kChunk) {
    const int n = std::min(kChunk, frames - start);
    std::fill_n(sum, n * kOutputChannels, 0);
    for (const auto& channel : channels_) {
      if (channel->state != ChannelState::Playing) continue;
      const std::size_t got = channel->ring.read(part, std::size_t(n));
      for (std::size_t i = 0; i < got * kOutputChannels; ++i) sum[i] += part[i];
      channel->played.fetch_add(got, std::memory_order_relaxed);
      // A short read is either the true end or a producer running late;
      // only the producer's word tells them apart.
      if (got < std::size_t(n) && channel->inputDone.load(std::memory_order_acquire) &&
          channel->ring.readable() == 0)
        channel->state = ChannelState::Ended;
    }
    // Loud sources together saturate instead of wrapping round.
    int16_t* dst = out + start * kOutputChannels;
    // Two channels at 30000 each sum to 60000 in int32, which is stored as 32767.
    for (int i = 0; i < n * kOutputChannels; ++i)
      dst[i] = int16_t(std::clamp<int32_t>(sum[i], INT16_MIN, INT16_MAX));
  }
  // Counts every frame asked for, including silent ones.
  mixed_.fetch_add(uint64_t(frames), std::memory_order_release);
}

// The snapshot's shared_ptrs keep each channel alive even if remove drops it during refill.
void Mixer::refill() {
  std::vector<std::shared_ptr<Channel>> snapshot;
  {
    std::lock_guard<std::mutex> lk(mutex_);
    snapshot = channels_;
  }
  // Decoding runs here, outside the mixer's lock.
  for (const auto& channel : snapshot) channel->refill();
}

Mixer& mixer() {
  static Mixer* const instance = new Mixer;  // never destroyed, see header
  return *instance;
}

}  // namespace audio
