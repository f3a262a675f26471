// Arbitrary bytes as a picture file: the bitmap header checks must refuse
// them with EInvalidGraphic or pass them to a decode that gives a whole
// picture. A crash, a sanitizer report, a leak or another exception is a bug.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/Errors.h"
#include "platform/Graphics.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  try {
    platform::TPicture picture = platform::DecodeBitmap(bytes);
    if (!picture || picture->Width <= 0 || picture->Height <= 0 ||
        picture->Pixels.size() != static_cast<size_t>(picture->Width) * picture->Height * 4)
      __builtin_trap();
    // A second read of the same bytes gives the same picture.
    if (platform::DecodeBitmap(bytes).get() != picture.get()) __builtin_trap();
  } catch (const platform::EInvalidGraphic&) {
  }
  return 0;
}
