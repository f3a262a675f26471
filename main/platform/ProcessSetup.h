// What the game's process needs before its window opens: a heap that suits
// the software renderer, and a character type in which the message boxes
// can draw Russian text. A service every operating system gives in its own
// way (posix/ProcessSetup.cpp here, for glibc).
#pragma once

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

}  // namespace platform
