// What the game's process needs before its window opens: a heap that suits
// the software renderer, and a character type in which the message boxes
// can draw Russian text. A service every operating system gives in its own
// way (posix/ProcessSetup.cpp for glibc, windows/ProcessSetup.cpp).
#pragma once

#include <string>
#include <vector>

namespace platform {

// Both of the below, once, before the first window and before any thread:
// the windowed back end calls it first thing.
void PrepareProcess();

// Keeps freed memory with the program and serves large blocks from the
// heap, so that buffers freed in one frame are used again in the next.
void TuneHeap();

// Makes the environment name a UTF-8 character type where it does not name
// one that this system can load: LC_ALL becomes C.UTF-8 when the
// environment's character type is missing or not UTF-8; otherwise, when
// LC_ALL is unset and neither LC_CTYPE nor LANG names UTF-8, LC_CTYPE does.
// Only the environment changes, not this process's own locale: it is read
// by the libraries that draw the boxes.
void EnsureUtf8CharacterType();

// A write beyond the process's file size limit fails with an error, as any
// other failed write, rather than ending the program (SIGXFSZ on POSIX).
void IgnoreFileSizeLimitSignal();

// The program's arguments in UTF-8, its name first: main's own on POSIX,
// the wide command line's on Windows (main's are in the 8-bit code page).
std::vector<std::string> ProgramArguments(int argc, char** argv);

// Standard output and error carry the bytes written, line breaks included
// (Windows' C library would otherwise write LF as CR LF), so that a tool's
// output is the same on every system.
void KeepStandardOutputBytes();

}  // namespace platform
