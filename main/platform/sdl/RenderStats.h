// What the last drawn frame cost, for tests and benchmarks.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// How a frame drew its world.
enum class TStillUse : uint8_t {
  Whole,  // all of it, as one
  Kept,   // the still part from a picture kept from earlier frames, the moving part over it
  Made,   // as Kept, with the kept picture made anew first
};

struct TRenderStats {
  int worldSprites = 0;  // world sprites drawn
  int quads = 0;         // rectangles of every kind drawn
  int drawCalls = 0;
  size_t textures = 0;       // picture textures alive
  size_t mipmapsBuilt = 0;   // mipmap sets built since the renderer began
  bool rankedDepth = false;  // the world was drawn with ranked depths
  TStillUse stillUse = TStillUse::Whole;
  int movingBoxes = 0;  // rectangles drawn again over the kept picture
};

}  // namespace platform
