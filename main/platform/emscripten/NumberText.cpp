// Float text in a browser: emscripten's C++ library converts no floats in
// <charconv>; its C library (musl) prints the exact decimal value rounded
// to nearest, ties to even, and reads text correctly rounded. The caller has
// checked the text's form, so strtof sees a plain decimal number.
#include "platform/NumberText.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

namespace platform {

std::to_chars_result FloatToFixedChars(char* first, char* last, float value, int digits) {
  const int room = static_cast<int>(last - first);
  const int n =
      std::snprintf(first, static_cast<size_t>(room), "%.*f", digits, static_cast<double>(value));
  if (n < 0 || n >= room) return {last, std::errc::value_too_large};
  return {first + n, std::errc()};
}

std::from_chars_result FloatFromChars(const char* first, const char* last, float& value) {
  // <charconv> takes neither a sign nor space; strtof would.
  if (first == last || *first == '+' || *first == '-' || *first == ' ')
    return {first, std::errc::invalid_argument};
  const std::string text(first, last);
  char* end = nullptr;
  errno = 0;
  const float read = std::strtof(text.c_str(), &end);
  const size_t used = static_cast<size_t>(end - text.c_str());
  if (used == 0) return {first, std::errc::invalid_argument};
  // Out of range: too large for a float, or so small it became zero. A
  // subnormal result is a float and stands, as <charconv> gives it.
  if (errno == ERANGE && (std::isinf(read) || read == 0.0f))
    return {first + used, std::errc::result_out_of_range};
  value = read;
  return {first + used, std::errc()};
}

}  // namespace platform
