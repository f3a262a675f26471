// Floats to decimal text and back, exactly: the C++ library's <charconv>
// where it converts floats (std/NumberText.cpp, on Linux and Windows), the C
// library's correctly rounded printf and strtof where it does not (the
// browser's, emscripten/NumberText.cpp). The same answers either way.
#pragma once

#include <charconv>

namespace platform {

// `value`'s exact decimal value rounded to `digits` decimals (ties to even),
// written to [first, last) as std::to_chars(first, last, value,
// std::chars_format::fixed, digits) writes it.
std::to_chars_result FloatToFixedChars(char* first, char* last, float value, int digits);

// Reads a float from [first, last) as std::from_chars(first, last, value,
// std::chars_format::general) does: no sign, no leading space; a value
// beyond a float's range is std::errc::result_out_of_range.
std::from_chars_result FloatFromChars(const char* first, const char* last, float& value);

}  // namespace platform
