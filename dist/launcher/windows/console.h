// Where the launcher's text goes on Windows. It is a window program (a
// double click must not open a console window), so its text goes to the
// standard handles it was given (a pipe, a file), else to the console of
// the program that started it (a command prompt), else, for what the player
// must see, into a message box.
#pragma once

// windows.h first: the others build on it.
#include <windows.h>
//
#include <string>

namespace launcher {

// The standard handles, the console's when there were none; the programs
// the launcher starts are handed the same ones.
struct Streams {
  HANDLE in = nullptr;
  HANDLE out = nullptr;
  HANDLE err = nullptr;
  bool text = false;  // somewhere to write text to: given handles, or the console attached
};
const Streams& StandardStreams();
// Called once, first.
void SetUpStreams();

bool Usable(HANDLE handle);
// UTF-16 to a console (which shows the Russian whatever its code page),
// UTF-8 bytes to a pipe or file.
void Write(HANDLE handle, const std::string& text);

// The system's text for a GetLastError code.
std::string SystemMessage(DWORD code);

}  // namespace launcher
