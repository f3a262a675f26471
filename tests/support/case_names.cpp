/*
 * Builds a CamelCase test name from the ASCII letters and digits of a text, and falls back to
 * "Unnamed" when none are left.
 */
#include "case_names.h"

#include <cctype>

namespace testsupport {

std::string CaseName(std::string_view text) {
  std::string name;
  bool wordStart = true;
  for (char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 128 && std::isalnum(u)) {
      name += wordStart ? static_cast<char>(std::toupper(u)) : c;
      wordStart = false;
    } else {
      wordStart = true;
    }
  }
  return name.empty() ? "Unnamed" : name;
}

}  // namespace testsupport
