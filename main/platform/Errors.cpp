/*
 * Builds the messages of the file-open and file-create errors by filling "%s" placeholders in
 * order.
 */
#include "platform/Errors.h"

namespace platform {

std::string Format(const std::string& pattern, std::initializer_list<std::string> args) {
  std::string out;
  auto arg = args.begin();
  for (size_t i = 0; i < pattern.size(); ++i) {
    // A "%s" left after the last argument, or any other '%', is copied as written; surplus
    // arguments are dropped.
    if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 's' && arg != args.end()) {
      out += *arg++;
      ++i;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

EFOpenError::EFOpenError(const std::string& fullPath, const std::string& reason)
    : Exception(Format("Cannot open file \"%s\". %s", {fullPath, reason})) {}

EFCreateError::EFCreateError(const std::string& fullPath, const std::string& reason)
    : Exception(Format("Cannot create file \"%s\". %s", {fullPath, reason})) {}

}  // namespace platform
