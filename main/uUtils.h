// Text utilities of the level format: ASCII upper case and numbers with "."
// as the decimal separator whatever the locale.
#pragma once

#include <string>
#include <string_view>

// Each byte a..z becomes A..Z; every other byte is kept.
std::string UpperCaseAscii(std::string_view text);

// `value` in fixed-point notation with exactly `digits` decimals after a ".",
// a leading "-" when negative, nothing else.
std::string FloatToFixedText(float value, int digits);

// Spaces, an optional sign, digits with at most one "." among them, an
// optional exponent, spaces - and nothing else. Raises EConvertError
// ("'<text>' is not a valid floating point value") for any other text and for
// values beyond the single-precision range.
float StrToFloatDot(std::string_view text);
