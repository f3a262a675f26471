// Arbitrary text for the voice, with and without its XML tags: the parser
// must split it into segments whose pitch and rate stay in espeak-ng's
// ranges, without a crash or a sanitizer report.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/posix/sapi_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool xml = (data[0] & 1) != 0;
  ++data;
  --size;
  // Code points from the bytes: mostly ASCII (tags and numbers), some
  // wide characters where a byte has its top bit set.
  std::wstring text;
  for (size_t i = 0; i < size; ++i) {
    wchar_t c = data[i];
    if ((data[i] & 0x80) && i + 1 < size) {
      c = static_cast<wchar_t>(((data[i] & 0x7F) << 8) | data[i + 1]);
      ++i;
    }
    if (c == 0) c = L' ';
    text += c;
  }
  for (const speech_text::Segment& s : speech_text::parse(text.c_str(), xml)) {
    if (s.pitch < speech_text::kPitchLowest || s.pitch > speech_text::kPitchHighest)
      __builtin_trap();
    if (s.rate < speech_text::kRateLowest || s.rate > speech_text::kRateHighest) __builtin_trap();
  }
  return 0;
}
