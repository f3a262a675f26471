#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/convert.h"

namespace audio {

namespace {

// Output frame k stands at source position k * from / to: between source
// frames i and i + 1, a fraction (k * from mod to) / to of the way. Counting
// in whole frames keeps a long stream from drifting.
class LinearConverter final : public Converter {
 public:
  LinearConverter(int fromRate, int fromChannels, int toRate)
      : from_(uint64_t(fromRate)), to_(uint64_t(toRate)), channels_(fromChannels) {}

  bool put(const int16_t* samples, int frames) override {
    if (frames < 0) return false;
    if (flushed_) startAfresh();
    input_.reserve(input_.size() + std::size_t(frames) * 2);
    for (int f = 0; f < frames; ++f) {
      const int16_t left = samples[f * channels_];
      input_.push_back(left);
      input_.push_back(channels_ == 2 ? samples[f * channels_ + 1] : left);
    }
    convert();
    return true;
  }

  void flush() override {
    flushed_ = true;
    convert();
  }

  int available() const override { return int(output_.size() / 2 - taken_); }

  int get(int16_t* out, int frames) override {
    const int n = std::clamp(available(), 0, std::max(frames, 0));
    std::copy_n(output_.begin() + std::ptrdiff_t(taken_ * 2), n * 2, out);
    taken_ += std::size_t(n);
    if (taken_ * 2 == output_.size()) {
      output_.clear();
      taken_ = 0;
    }
    return n;
  }

  void clear() override {
    output_.clear();
    taken_ = 0;
    startAfresh();
  }

 private:
  // Input after a flush is a new run of sound, as it is for SDL's converter.
  void startAfresh() {
    input_.clear();
    base_ = 0;
    produced_ = 0;
    flushed_ = false;
  }

  std::size_t held() const { return input_.size() / 2; }

  // Makes every output frame whose neighbours are in; after the flush, the
  // last source frame stands in for the one that never comes.
  void convert() {
    for (;;) {
      const uint64_t position = produced_ * from_;
      const uint64_t i = position / to_, fraction = position % to_;
      const uint64_t needed = i + (fraction ? 2 : 1);
      if (needed > base_ + held() && !(flushed_ && i < base_ + held())) break;
      const std::size_t at = std::size_t(i - base_);
      const std::size_t next = std::min(at + (fraction ? 1 : 0), held() - 1);
      const double w = double(fraction) / double(to_);
      for (int c = 0; c < 2; ++c) {
        const double a = input_[at * 2 + c], b = input_[next * 2 + c];
        output_.push_back(int16_t(std::lrint(a + (b - a) * w)));
      }
      ++produced_;
    }
    // Source frames before the next output's left neighbour are done with.
    const uint64_t keepFrom = std::min<uint64_t>(produced_ * from_ / to_, base_ + held());
    if (keepFrom > base_) {
      input_.erase(input_.begin(), input_.begin() + std::ptrdiff_t((keepFrom - base_) * 2));
      base_ = keepFrom;
    }
  }

  const uint64_t from_, to_;
  const int channels_;
  std::vector<int16_t> input_;  // stereo, from source frame base_ on
  uint64_t base_ = 0;
  uint64_t produced_ = 0;        // output frames made, ever
  std::vector<int16_t> output_;  // stereo, the first taken_ frames already taken
  std::size_t taken_ = 0;
  bool flushed_ = false;
};

}  // namespace

std::unique_ptr<Converter> makeLinearConverter(int fromRate, int fromChannels, int toRate) {
  if (fromRate < 1 || toRate < 1 || (fromChannels != 1 && fromChannels != 2)) return nullptr;
  return std::make_unique<LinearConverter>(fromRate, fromChannels, toRate);
}

}  // namespace audio
