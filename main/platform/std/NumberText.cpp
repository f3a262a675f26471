// Float text through the C++ library's own <charconv>.
#include "platform/NumberText.h"

namespace platform {

std::to_chars_result FloatToFixedChars(char* first, char* last, float value, int digits) {
  return std::to_chars(first, last, value, std::chars_format::fixed, digits);
}

std::from_chars_result FloatFromChars(const char* first, const char* last, float& value) {
  return std::from_chars(first, last, value, std::chars_format::general);
}

}  // namespace platform
