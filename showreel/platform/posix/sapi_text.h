// How the voice reads a text: the SAPI XML tags it obeys and the clean-up
// that makes the speech engine read words as words.
#pragma once

#include <string>
#include <vector>

namespace speech_text {

// espeak-ng's ranges and defaults.
constexpr int kPitchLowest = 0, kPitchDefault = 50, kPitchHighest = 100;
constexpr int kRateLowest = 80, kRateDefault = 175, kRateHighest = 450;

// A run of text spoken with one pitch and rate (espeak-ng units); UTF-8,
// already cleaned up for the engine.
struct Segment {
  std::string text;
  int pitch = kPitchDefault;
  int rate = kRateDefault;
  bool operator==(const Segment& o) const {
    return text == o.text && pitch == o.pitch && rate == o.rate;
  }
};

// SAPI's pitch (-10..10, middle 0) and rate (-10..10, normal 0) in espeak-ng
// units; values beyond the range are clamped to its ends.
int espeakPitch(long sapiPitch);
int espeakRate(long sapiRate);

// Lower case (so mixed-case words are not spelled out letter by letter) and
// UTF-8.
std::string cleanUp(const std::wstring& text);

// Splits a text into segments. With xml, tags are read as described in
// sapi.h; without, the whole text is one segment. Segments holding only
// white space are left out.
std::vector<Segment> parse(const wchar_t* text, bool xml);

}  // namespace speech_text
