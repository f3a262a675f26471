/*
 * Converts between UTF-8 and the UTF-16 wide strings of Windows in two passes: the first call,
 * with no buffer, asks for the length, and the second fills a string allocated to exactly that
 * length.
 */
#include "platform/windows/WideText.h"

#include <windows.h>

namespace platform {

std::wstring Utf8ToWide(const std::string& utf8) {
  // An empty input returns at once, because a length of zero would make the conversion call fail.
  if (utf8.empty()) return {};
  const int size = static_cast<int>(utf8.size());
  const int count = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring wide(static_cast<size_t>(count), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), count);
  return wide;
}

std::string WideToUtf8(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  const int count =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(count), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), count, nullptr, nullptr);
  return utf8;
}

}  // namespace platform
