#include "uUtils.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <system_error>

#include "platform/Errors.h"
#include "platform/NumberText.h"

std::string UpperCaseAscii(std::string_view text) {
  std::string result(text);
  for (char& c : result)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return result;
}

// The exact decimal value of the float, rounded to `digits` decimals by the
// standard library (ties of exactly representable halves go to even, as
// printf does). A result that rounds to zero is written without a sign: a
// level file never says "-0.00".
std::string FloatToFixedText(float value, int digits) {
  if (digits < 0) digits = 0;
  std::string buffer(64 + static_cast<size_t>(digits), '\0');
  auto [end, ec] =
      platform::FloatToFixedChars(buffer.data(), buffer.data() + buffer.size(), value, digits);
  if (ec != std::errc()) return std::string();  // cannot happen: the buffer holds any float
  buffer.resize(static_cast<size_t>(end - buffer.data()));
  if (!buffer.empty() && buffer[0] == '-' && buffer.find_first_not_of("-0.") == std::string::npos)
    buffer.erase(0, 1);
  return buffer;
}

namespace {

[[noreturn]] void RefuseFloat(std::string_view text) {
  throw platform::EConvertError(
      platform::Format("'%s' is not a valid floating point value", {std::string(text)}));
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// For a number the float range cannot hold (already checked against the
// grammar): whether it is tiny rather than huge. Such numbers are either
// above 1e38 or below 1e-45, so the rough decimal magnitude - where the first
// significant digit sits, moved by the exponent - tells them apart.
bool BelowOne(std::string_view number) {
  size_t e = number.find_first_of("eE");
  std::string_view mantissa = number.substr(0, e);
  int64_t magnitude = 0;
  size_t point = mantissa.find('.');
  if (point == std::string_view::npos) point = mantissa.size();
  size_t lead = mantissa.find_first_of("123456789");
  if (lead == std::string_view::npos) return true;  // zero is never out of range; be safe
  magnitude =
      lead < point ? static_cast<int64_t>(point - lead) : -static_cast<int64_t>(lead - point);
  if (e != std::string_view::npos) {
    std::string_view exponent = number.substr(e + 1);
    bool negative = !exponent.empty() && exponent[0] == '-';
    if (!exponent.empty() && (exponent[0] == '-' || exponent[0] == '+')) exponent.remove_prefix(1);
    int64_t value = 0;
    for (char c : exponent) value = std::min<int64_t>(value * 10 + (c - '0'), int64_t{1} << 40);
    magnitude += negative ? -value : value;
  }
  return magnitude <= 0;
}

}  // namespace

// The number grammar of the level files, checked here byte by byte:
//   spaces [+|-] mantissa [(E|e) [+|-] digits] spaces
// where the mantissa is digits with at most one "." and at least one digit
// somewhere ("5.", ".5" and "5" are numbers; "." alone is not). An exponent
// needs at least one digit. Only the space byte counts as a space. The
// checked text then goes to FloatFromChars (std::from_chars's rules), which
// never looks at the locale.
// A magnitude beyond the largest float is refused; one below the smallest
// float becomes zero (or the nearest subnormal), like any rounding.
float StrToFloatDot(std::string_view text) {
  size_t i = 0;
  const size_t n = text.size();
  while (i < n && text[i] == ' ') ++i;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  const size_t numberStart = i;
  size_t mantissaDigits = 0;
  bool point = false;
  for (; i < n; ++i) {
    if (IsDigit(text[i])) {
      ++mantissaDigits;
    } else if (text[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (mantissaDigits == 0) RefuseFloat(text);
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    size_t exponentDigits = 0;
    while (i < n && IsDigit(text[i])) {
      ++exponentDigits;
      ++i;
    }
    if (exponentDigits == 0) RefuseFloat(text);
  }
  const size_t numberEnd = i;
  while (i < n && text[i] == ' ') ++i;
  if (i != n) RefuseFloat(text);

  // from_chars takes no "+" and no sign at all here: the sign is applied
  // afterwards, which is exact for IEEE numbers.
  const char* first = text.data() + numberStart;
  const char* last = text.data() + numberEnd;
  float value = 0.0f;
  auto [ptr, ec] = platform::FloatFromChars(first, last, value);
  if (ec == std::errc::result_out_of_range) {
    if (!BelowOne(std::string_view(first, static_cast<size_t>(last - first)))) RefuseFloat(text);
    value = 0.0f;  // too small for a float: it rounds to zero
  } else if (ec != std::errc() || ptr != last) {
    RefuseFloat(text);
  }
  if (std::isinf(value)) RefuseFloat(text);
  return negative ? -value : value;
}
