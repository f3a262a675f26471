// Paths as the game writes them ("Image\gui\back.bmp": backslashes, any
// letter case) mapped onto this system's files: each operating system in
// its own way (posix/FileSystem.cpp, windows/FileSystem.cpp). Paths are
// UTF-8 on every system.
#pragma once

#include <cstdio>
#include <string>

namespace platform {

// The backslash becomes the folder separator, and each part of the path is
// matched against the existing entries ignoring ASCII letter case (an exact
// match wins). Parts that do not exist are kept as written, so opening the
// result fails the ordinary way.
std::string ResolvePath(const std::string& gamePath);

// The absolute form of a path (relative to the working directory), with the
// case-insensitive lookup applied: the "full path" shown in file errors.
std::string ExpandFileName(const std::string& gamePath);

// The system's text for one of its error codes (an errno value on POSIX, a
// GetLastError code on Windows).
std::string SysErrorMessage(int error);

// Opens a file (a path as ResolvePath gives it) with a C library mode such as
// "rb"; null when it cannot, with the system's code in `error`.
std::FILE* OpenFile(const std::string& path, const char* mode, int& error);

// Whether a system's code says that a file is missing.
bool IsMissingFileError(int error);

// The system's code for the last failed read or write of a C library file.
int LastFileError();

}  // namespace platform
