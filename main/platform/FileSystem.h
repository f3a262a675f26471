// Paths as the game writes them ("Image\gui\back.bmp": backslashes, any
// letter case) mapped onto this system's files: each operating system in
// its own way (posix/FileSystem.cpp here).
#pragma once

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

// The system's text for an errno value.
std::string SysErrorMessage(int error);

}  // namespace platform
