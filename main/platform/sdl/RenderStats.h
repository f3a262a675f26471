// What the last drawn frame cost, for tests and benchmarks.
#pragma once

#include <cstddef>

namespace platform {

struct TRenderStats {
  int worldSprites = 0;  // world sprites drawn
  int quads = 0;         // rectangles of every kind drawn
  int drawCalls = 0;
  size_t textures = 0;   // picture textures alive
  size_t mipmapsBuilt = 0;  // mipmap sets built since the renderer began
  bool rankedDepth = false;  // the world was drawn with ranked depths
};

}  // namespace platform
