// What a process of the game needs of its system: a heap that suits the
// software renderer, writes past the file size limit that fail as errors,
// its arguments in UTF-8, its own file, and standard output that carries
// bytes as they are.
// A service every operating system gives in its own way
// (posix/ProcessSetup.cpp for glibc, windows/ProcessSetup.cpp).
#pragma once

#include <string>
#include <vector>

namespace platform {

// Keeps freed memory with the program and serves large blocks from the
// heap, so that buffers freed in one frame are used again in the next. Once,
// before the first window and before any thread: the windowed back end
// calls it first thing.
void TuneHeap();

// A write beyond the process's file size limit fails with an error, as any
// other failed write, rather than ending the program (SIGXFSZ on POSIX).
void IgnoreFileSizeLimitSignal();

// The program's arguments in UTF-8, its name first: main's own on POSIX,
// the wide command line's on Windows (main's are in the 8-bit code page).
std::vector<std::string> ProgramArguments(int argc, char** argv);

// The program's own file, as an absolute UTF-8 path (/proc/self/exe's
// target on Linux, the module's file name on Windows); "" when the system
// cannot tell.
std::string ProgramFile();

// Standard output and error carry the bytes written, line breaks included
// (Windows' C library would otherwise write LF as CR LF), so that a tool's
// output is the same on every system.
void KeepStandardOutputBytes();

}  // namespace platform
