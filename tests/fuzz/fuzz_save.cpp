// Arbitrary bytes as the progress file "Save": reading it must give a level
// or one of the reader's input/output errors, and the level read is the one
// a plain reading of the first word gives.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "platform/Errors.h"
#include "platform/TextFiles.h"
#include "work_dir.h"

namespace {

// The first word (at most 32 characters after white space) as a decimal
// integer, or nothing when it is not one of 32 bits.
bool Expected(const std::string& bytes, int32_t& value) {
  size_t i = 0;
  while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) <= ' ') ++i;
  std::string word;
  while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) > ' ' && word.size() < 32)
    word += bytes[i++];
  if (word.empty()) {
    value = 0;
    return true;
  }
  size_t at = (word[0] == '+' || word[0] == '-') ? 1 : 0;
  if (at == word.size()) return false;
  long long v = 0;
  for (; at < word.size(); ++at) {
    if (word[at] < '0' || word[at] > '9') return false;
    v = v * 10 + (word[at] - '0');
    if (v > 2147483648LL) return false;
  }
  if (word[0] == '-') v = -v;
  if (v > 2147483647LL) return false;
  value = static_cast<int32_t>(v);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static testsupport::TempWorkDir dir;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::ofstream(dir.Path() + "/Save", std::ios::binary | std::ios::trunc) << bytes;
  int32_t expected = 0;
  const bool valid = Expected(bytes, expected);
  try {
    const int32_t level = platform::ReadIntegerFromTextFile("Save");
    if (!valid || level != expected) __builtin_trap();
  } catch (const platform::EInOutError&) {
    if (valid) __builtin_trap();
  }
  return 0;
}
