#include "platform/TextFiles.h"

#include <cstdio>
#include <limits>

#include "platform/Errors.h"
#include "platform/FileReplace.h"
#include "platform/FileSystem.h"

namespace platform {

namespace {

// The form library's input/output error codes.
constexpr int kFileNotFound = 2;
constexpr int kInvalidNumericInput = 106;
constexpr size_t kMaxNumberWordLength = 32;

[[noreturn]] void ThrowInvalidNumber() {
  throw EInOutError(kInvalidNumericInput, "Invalid numeric input");
}

// The first word of the file: white space skipped, then at most
// kMaxNumberWordLength characters up to the next white space.
std::string FirstWord(const std::string& gamePath) {
  const std::string path = ResolvePath(gamePath);
  int error = 0;
  std::FILE* file = OpenFile(path, "rb", error);
  if (!file) {
    if (IsMissingFileError(error)) throw EInOutError(kFileNotFound, "File not found");
    throw EInOutError(error, SysErrorMessage(error));
  }
  int c;
  do {
    c = std::fgetc(file);
  } while (c != EOF && c <= ' ');
  std::string word;
  while (c != EOF && c > ' ' && word.size() < kMaxNumberWordLength) {
    word += static_cast<char>(c);
    c = std::fgetc(file);
  }
  // A read that fails (a folder in the file's place, say) is no end of the
  // file.
  const int readError = std::ferror(file) ? LastFileError() : 0;
  std::fclose(file);
  if (readError != 0) throw EInOutError(readError, SysErrorMessage(readError));
  return word;
}

}  // namespace

int32_t ReadIntegerFromTextFile(const std::string& gamePath) {
  const std::string word = FirstWord(gamePath);
  if (word.empty()) return 0;

  size_t i = 0;
  bool negative = false;
  if (word[0] == '+' || word[0] == '-') {
    negative = word[0] == '-';
    i = 1;
  }
  if (i == word.size()) ThrowInvalidNumber();
  int64_t value = 0;
  for (; i < word.size(); ++i) {
    if (word[i] < '0' || word[i] > '9') ThrowInvalidNumber();
    value = value * 10 + (word[i] - '0');
    if (value > static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1) ThrowInvalidNumber();
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int32_t>::max()) ThrowInvalidNumber();
  return static_cast<int32_t>(value);
}

void WriteIntegerToTextFile(const std::string& gamePath, int32_t value) {
  try {
    ReplaceFileContent(gamePath, std::to_string(value) + "\r\n");
  } catch (const EInOutError& error) {
    // The write comes at the very end, where the system's reason alone
    // ("Permission denied") leaves the player to guess which file kept its
    // old content.
    throw EInOutError(error.ErrorCode, Format("Cannot write file \"%s\". %s",
                                              {ExpandFileName(gamePath), error.Message()}));
  }
}

}  // namespace platform
