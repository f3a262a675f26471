// The system calls under TFileStream (Streams.h): opening a file, reading
// and writing at an offset. Every operating system in its own way
// (posix/FileAccess.cpp, windows/FileAccess.cpp).
#pragma once

#include <cstdint>
#include <string>

#include "platform/Streams.h"

namespace platform {

// A file descriptor, or a Windows handle.
using TFileHandle = intptr_t;
constexpr TFileHandle kNoFileHandle = -1;

// Opens `gamePath` in one of the fm* modes of Streams.h: fmCreate creates
// or empties it, the others open an existing file (the path as written
// first, then in another letter case). `path` receives the path opened;
// `identity` what the file was when it was opened. Raises EFCreateError
// (fmCreate) or EFOpenError with the full path and the system's reason; a
// folder is refused.
TFileHandle OpenStreamFile(const std::string& gamePath, uint16_t mode, std::string& path,
                           TFileIdentity& identity);

void CloseStreamFile(TFileHandle file) noexcept;

// Reads up to `count` bytes at `offset` (possibly fewer); 0 at the end of the
// file. Raises Exception ("Stream read error. <reason>") when the system
// fails to read.
int64_t ReadStreamFileAt(TFileHandle file, void* buffer, int64_t count, int64_t offset);

// Writes up to `count` bytes at `offset`; returns how many were written
// (possibly fewer; 0 when the system refuses).
int64_t WriteStreamFileAt(TFileHandle file, const void* buffer, int64_t count, int64_t offset);

}  // namespace platform
