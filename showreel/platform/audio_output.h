// The system's sound output: it opens the device and pulls the mixer
// (mixer.h), one buffer at a time, for as long as it is open. One file per
// system: desktop/audio_output.cpp (SDL2's audio device, with a feeder
// thread that tops the channels up) and emscripten/audio_output.cpp (Web
// Audio, topping up inside its own callback).
#pragma once

namespace audio {

// Readies the system's sound and opens `device`: -1 the default output,
// n >= 1 the system's output n-1. The output plays 44.1 kHz stereo whatever
// the device wants. False when it cannot be opened or is already open.
bool openOutput(int device);
// Stops pulling and closes the device; the mixer's channels stay.
void closeOutput();
bool outputIsOpen();

}  // namespace audio
