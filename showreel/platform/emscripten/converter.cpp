// In the browser the conversion is ours: SDL2 must not be linked there (it
// would take over the engine's SDL 1.2 calls).
#include "platform/convert.h"
#include "platform/mixer.h"

namespace audio {

std::unique_ptr<Converter> makeConverter(int rate, int channels) {
  return makeLinearConverter(rate, channels, kOutputRate);
}

}  // namespace audio
