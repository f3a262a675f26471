// Replacing a file's content as a whole: a service every operating system
// gives in its own way (posix/FileReplace.cpp here).
#pragma once

#include <string>

namespace platform {

// Replaces the file's content with `bytes` so that it holds either the old
// or the new content, never a half-written one: the bytes go to a temporary
// file beside it, which then takes its place. The file keeps its
// permissions; a link is written through, to its target, and stays a link.
// A write-protected file, or a folder in its place, is refused. Where no
// temporary file can be made (a folder the player may not write to), the
// file itself is emptied and written; anything but a plain file (a device)
// is written as it stands. Temporary files an earlier write left behind (the
// program was killed in between) go. Raises EInOutError with the system's
// code and text.
void ReplaceFileContent(const std::string& gamePath, const std::string& bytes);

}  // namespace platform
