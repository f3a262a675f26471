// Draws planned batches with OpenGL 3.3: each batch one instanced draw of
// its quads, with a drawing program for its texture mode. What is drawn, in
// what order and with which depths is the frame plan's business; this only
// sends it.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <vector>

#include "platform/FramePlan.h"
#include "platform/sdl/GlApi.h"

namespace platform {

// Batches [first, last) of a list.
struct TBatchRange {
  TBatch *first, *last;
  static TBatchRange Of(std::vector<TBatch>& list, size_t first, size_t last) {
    return {list.data() + first, list.data() + last};
  }
  size_t Size() const { return static_cast<size_t>(last - first); }
};

class TQuadBatch {
 public:
  // Needs the GL context current, also for the destructor.
  TQuadBatch();
  ~TQuadBatch();
  TQuadBatch(const TQuadBatch&) = delete;
  TQuadBatch& operator=(const TQuadBatch&) = delete;

  // Sends the quads of the batches in `ranges` to the buffer, in that order,
  // and notes in each batch where its quads went. One upload a frame.
  void Upload(std::initializer_list<TBatchRange> ranges);
  // Quads sent by the last Upload.
  int Quads() const { return static_cast<int>(quads_.size()); }
  // Draws the batches of a range, uploaded before, into the bound
  // framebuffer, with the spaces indexed by TSpace.
  void Draw(TBatchRange range, const TSpaceSetup (&spaces)[3]);

 private:
  // A drawing program for each texture mode, built when first needed: a
  // program that does one thing is cheaper per pixel on a software
  // rasterizer than one that chooses.
  struct Program {
    GLuint id = 0;
    GLint matrix = -1, viewport = -1;
  };
  const Program& ProgramFor(int32_t mode);

  std::vector<TQuad> quads_;
  Program programs_[kBlend + 1];
  GLuint vao_ = 0, vbo_ = 0;
  size_t capacity_ = 0;
};

// Holds clearing and drawing to `box` (the scissor), or lets them reach
// the whole framebuffer again (null).
void HoldDrawingTo(const TPixelBox* box);
// Clears the bound framebuffer to `colour`, and its depth to 1 when
// `depth`: wholly, or only `within` when given, to which what is drawn
// next stays held. Every clear of a frame goes through here.
void ClearPixels(const float (&colour)[4], bool depth, const TPixelBox* within = nullptr);

}  // namespace platform
