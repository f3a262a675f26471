// The error classes of the platform layer, with the messages the game's
// players see in the error box. Every failure in the game is one of these.
#pragma once

#include <exception>
#include <string>

namespace platform {

// Root of the platform's errors: an exception that carries its message.
class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& Message() const { return message_; }

 private:
  std::string message_;
};

// A file that cannot be opened: "Cannot open file \"<full path>\". <reason>".
class EFOpenError : public Exception {
 public:
  EFOpenError(const std::string& fullPath, const std::string& reason);
};

// A file that cannot be created: "Cannot create file \"<full path>\". <reason>".
class EFCreateError : public Exception {
 public:
  EFCreateError(const std::string& fullPath, const std::string& reason);
};

// Pascal-style text file errors ("File not found", "Invalid numeric input", ...).
class EInOutError : public Exception {
 public:
  EInOutError(int errorCode, std::string message)
      : Exception(std::move(message)), ErrorCode(errorCode) {}
  int ErrorCode;
};

// Number conversion errors ("'%s' is not a valid floating point value").
class EConvertError : public Exception {
  using Exception::Exception;
};

// A picture file whose content is not a usable bitmap: "Bitmap image is not valid".
class EInvalidGraphic : public Exception {
 public:
  EInvalidGraphic() : Exception("Bitmap image is not valid") {}
};

// A texture that cannot load its picture file: "Could not open file: <path>".
class ETextureError : public Exception {
 public:
  explicit ETextureError(const std::string& path) : Exception("Could not open file: " + path) {}
};

// Formats like the platform's messages: "%s" placeholders filled in order.
std::string Format(const std::string& pattern, std::initializer_list<std::string> args);

}  // namespace platform
