// UTF-8, the program's own encoding of text and file names, and the wide
// (UTF-16) strings of the Windows API, into each other.
#pragma once

#include <string>

namespace platform {

std::wstring Utf8ToWide(const std::string& utf8);
std::string WideToUtf8(const std::wstring& wide);

}  // namespace platform
