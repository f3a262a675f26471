// Text files as the form library reads and writes them, for the progress
// file: one integer read from the front of a file, and a file whose whole
// content becomes one integer line.
//
// Errors are EInOutError with the form library's codes and messages: 2
// "File not found", 106 "Invalid numeric input", or the system's code and
// text for anything else (a folder in the file's place, a full disk); a
// write's error also names the file.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// The first integer of a text file, read as Read(f, n) reads it: white
// space (codes up to 32) skipped, then a word of at most 32 characters (the
// rest of a longer one is left unread), which must be a decimal number of
// 32 bits with an optional sign. An empty file, or one of white space only,
// reads as 0.
int32_t ReadIntegerFromTextFile(const std::string& gamePath);

// Makes the file hold `value` in decimal and a line break (CR LF), as
// Rewrite, Writeln and CloseFile do, but replaced as a whole (see
// ReplaceFileContent): a write that fails leaves the old content, and its
// error names the file: "Cannot write file \"<full path>\". <the system's
// text>", with the system's code.
void WriteIntegerToTextFile(const std::string& gamePath, int32_t value);

}  // namespace platform
