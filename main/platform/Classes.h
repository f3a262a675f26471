// Small general-purpose pieces the game expects from its class library:
// handlers bound to an object, lists of text lines, and the 8-bit text
// conversion (the game's texts are Windows-1251 bytes).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A routine together with the object it is called on. The holder never owns
// the object.
template <class Signature>
class TMethod;

template <class R, class... Args>
class TMethod<R(Args...)> {
 public:
  TMethod() = default;
  template <class T>
  TMethod(T* object, R (T::*routine)(Args...))
      : object_(object),
        call_([object, routine](Args... args) { return (object->*routine)(args...); }) {}

  explicit operator bool() const { return static_cast<bool>(call_); }
  R operator()(Args... args) const { return call_(args...); }
  // The object the routine is bound to (for tests and diagnostics).
  const void* Object() const { return object_; }

 private:
  const void* object_ = nullptr;
  std::function<R(Args...)> call_;
};

using TNotifyEvent = TMethod<void()>;

// An ordered list of text lines.
class TStringList {
 public:
  void Add(std::string line) { lines_.push_back(std::move(line)); }
  int Count() const { return static_cast<int>(lines_.size()); }
  const std::string& operator[](int index) const { return lines_[static_cast<size_t>(index)]; }
  void Clear() { lines_.clear(); }
  // The lines joined, each followed by CR LF.
  std::string Text() const;
  const std::vector<std::string>& Lines() const { return lines_; }

 private:
  std::vector<std::string> lines_;
};

// Windows-1251 <-> UTF-8. Bytes without a character (0x98) become '?'.
std::string Utf8ToAnsi(std::string_view utf8);
std::string AnsiToUtf8(std::string_view ansi);
// The Unicode code point of one Windows-1251 byte; 0 for the undefined 0x98.
uint32_t AnsiCharToUnicode(unsigned char c);

}  // namespace platform
