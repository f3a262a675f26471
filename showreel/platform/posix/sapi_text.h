// How our voices read a text: the SAPI XML tags they obey, the clean-up
// that makes espeak-ng read words as words, and the browser's scales for
// pitch and rate. Plain C++, shared by the Linux and the browser voice.
#pragma once

#include <string>
#include <vector>

namespace speech_text {

// espeak-ng's ranges and defaults.
constexpr int kPitchLowest = 0, kPitchDefault = 50, kPitchHighest = 100;
constexpr int kRateLowest = 80, kRateDefault = 175, kRateHighest = 450;

// A run of text spoken with one pitch and rate (espeak-ng units, also where
// the voice is not espeak-ng's: they are the one scale both voices start
// from); UTF-8.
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

// Web Speech's scales, for the browser's voice: utterance.rate (0.1..10,
// 1 normal) and utterance.pitch (0..2, 1 normal). Both are the espeak-ng
// value over espeak-ng's default, so that a SAPI value lands exactly where
// the Linux voice puts it, measured from normal: rate -10 is 80/175 of
// normal speed (0.457), +10 is 450/175 (2.571); pitch -10 is 0, the lowest,
// and +10 is 2, the highest.
double utteranceRate(int espeakRate);
double utterancePitch(int espeakPitch);

// Lower case (so mixed-case words are not spelled out letter by letter) and
// UTF-8.
std::string cleanUp(const std::wstring& text);
// UTF-8, letters as they are.
std::string utf8(const std::wstring& text);

// The letters of a segment's text: lowered for espeak-ng (cleanUp), or as
// written, for voices that read mixed case as it stands (the browser's).
enum class Letters { Lowered, AsWritten };

// Splits a text into segments. With xml, tags are read as described in
// sapi.h; without, the whole text is one segment. Segments holding only
// white space are left out; white space, tags included, becomes single
// spaces between words.
std::vector<Segment> parse(const wchar_t* text, bool xml, Letters letters = Letters::Lowered);

}  // namespace speech_text
