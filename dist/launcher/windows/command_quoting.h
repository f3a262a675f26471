// Windows' own text rules that the launcher follows there: how a child's
// command line is quoted, and which paths are absolute. Plain text, so they
// are tested on Linux too.
#pragma once

#include <string>
#include <vector>

namespace launcher {

// One argument as the C runtime's and CommandLineToArgvW's parsers read it
// back exactly: quoted when it is empty or holds a space, tab or quote, with
// backslashes doubled only where a quote follows them.
std::string QuoteArgument(const std::string& argument);
// The arguments joined by single spaces, each quoted as above.
std::string CommandLine(const std::vector<std::string>& arguments);

// Whether a path is absolute for Windows: "C:\..." or "C:/...", or a UNC
// path "\\server\...". A value like LOCALAPPDATA counts only when it is.
bool IsWindowsAbsolute(const std::string& path);

}  // namespace launcher
