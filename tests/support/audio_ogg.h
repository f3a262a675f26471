// OGG Vorbis files made on the spot, for tests that hand a program sounds of
// their own choosing (pure tones are easy to pick out of a mix).
// Users link libvorbisenc.
#pragma once

#include <functional>
#include <string>

namespace testsupport {

// Sample of a channel (0 = left) at time t seconds, -1..1.
using OggSignal = std::function<double(double t, int channel)>;

// Writes `seconds` of `signal` at `rate` Hz; throws when the file cannot be written.
void WriteOgg(const std::string& path, int rate, int channels, double seconds,
              const OggSignal& signal);

}  // namespace testsupport
