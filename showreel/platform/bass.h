// Our own stand-in for the BASS audio library: the five calls the demo makes,
// with BASS's names and types. OGG Vorbis files play as streams, decoded
// while they play, all mixed into one output (mixer.h; the output is the
// system's, audio_output.h), on every system the same rules.
//
// Differences from the real library worth knowing:
// - Streams need BASS_Init first; before it (and after BASS_Free)
//   BASS_StreamCreateFile gives 0.
// - Playing a stream that has reached its end starts it again from the
//   beginning, so a screen that calls play every frame keeps its music going.
// - The output always runs at 44100 Hz stereo; `freq` and `flags` are not
//   used. `device` -1 is the default output, n >= 1 is output n-1 in the
//   system's list (SDL's; in a browser there is only the page's, 1);
//   0 ("no sound") is not offered.
// - Only files: `mem` TRUE gives 0.
// - In a browser a file of more than two channels gives 0 (the conversion
//   there, convert.h, takes one or two).
#pragma once

#include <cstdint>

#include "win_types.h"

typedef uint64_t QWORD;
typedef DWORD HSTREAM;

// Opens the output device. FALSE when it cannot be opened or when the
// library is already initialised.
BOOL BASS_Init(int device, DWORD freq, DWORD flags, void* win, const void* clsid);
// Opens an OGG Vorbis file (`file` is an 8-bit path; `offset`/`length` select
// a part of it, length 0 = to the end). 0 when the file is missing or not OGG.
HSTREAM BASS_StreamCreateFile(BOOL mem, const void* file, QWORD offset, QWORD length, DWORD flags);
// Starts or continues a stream. With restart FALSE a playing stream goes on
// untouched and a stopped one resumes where it stopped; with restart TRUE it
// starts from the beginning. Handle 0 or unknown: FALSE, nothing happens.
BOOL BASS_ChannelPlay(DWORD handle, BOOL restart);
// Stops a stream where it is. Handle 0 or unknown: FALSE, nothing happens.
BOOL BASS_ChannelStop(DWORD handle);
// Stops the output and frees every stream.
BOOL BASS_Free();
