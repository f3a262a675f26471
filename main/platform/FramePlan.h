// The plan of a frame, worked out before anything is drawn. Everything the
// renderer draws is a textured rectangle. A frame is collected as a list of
// quads in drawing order and laid out in batches, each drawn as one
// instanced draw: a run of quads with the same texture and state.
//
// World quads that are not blended are drawn with the depth test, and what
// the test keeps is the nearest quad, the later one on a tie. When every world
// quad of a frame is of that kind, each is given a depth of its own that ranks
// it by exactly that rule (ranked depth): the test alone then decides between
// any two of them, so they are grouped by texture whatever their order, and
// sent nearest first, so that the rasterizer can drop what lies behind before
// sampling its texture. A quad that lies beyond the near or far plane is
// clipped away, as it would be by its own depth.
//
// Otherwise quads are regrouped only where the picture cannot change. Within a
// stretch of quads in the same space, a quad must stay after every earlier
// quad it conflicts with: one whose rectangle overlaps it and that either lies
// at the same depth (the later one wins a depth tie) or is blended or drawn
// without the depth test (then every overlap counts). Quads at different
// depths that are not blended may swap, since the depth test alone decides
// between them; quads that do not overlap may swap freely. Within a draw the
// instances keep their order. So the result is that of drawing every quad on
// its own, in the order given.
//
// For a world drawn over a kept picture of its still part (see the still
// world), the plan also chooses the moving rectangles: the pixels of each
// quad that is not still, drawn again with every quad reaching into them.
//
// No GL here: texture and sampler names are only carried along.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/MaterialRules.h"

namespace platform {

// Where a quad's corners are given: world units through the camera, pixels
// of the viewer (Y down), or pixels of the whole window (Y down).
enum class TSpace : uint8_t { World, Viewer, Window };

struct TDrawState {
  TSpace space = TSpace::Viewer;
  TBlend blend = TBlend::Opaque;
  bool depthTest = false;  // LEQUAL with depth writes when on
  bool operator==(const TDrawState&) const = default;
};

// One rectangle, or a part of one; 80 bytes, uploaded as it stands. The
// texture coordinates of a pixel are those the whole rectangle gives it,
// worked out from the pixel's place, so a part shows exactly the pixels the
// whole would show there.
struct TQuad {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // corners; (x0, y0) takes (u0, v0)
  float u0 = 0, v0 = 0, u1 = 1, v1 = 1;  // (0, 0) = top-left of the picture
  float r = 1, g = 1, b = 1, a = 1;
  float z = 0;          // world Z (World space only)
  float alphaRef = -1;  // drawn only where round(alpha * 255) >= alphaRef
  int32_t mode = kUntextured;
  int32_t unused = 0;
  // The part drawn, as fractions of the rectangle from (x0, y0) to (x1, y1).
  float s0 = 0, t0 = 0, s1 = 1, t1 = 1;
};
static_assert(sizeof(TQuad) == 80);

struct TSpaceSetup {
  float matrix[16];  // column-major, corner coordinates -> clip space
  int viewport[4];   // x, y (from the bottom), width, height
};

// World Z -> depth in clip space: depth = scale * Z + offset.
struct TDepthMapping {
  float scale = 0, offset = 0;
};

// Window pixels [x0, x1) x [y0, y1), rows from the bottom.
struct TPixelBox {
  int x0, y0, x1, y1;
};

// Quads drawn as one instanced draw.
struct TBatch {
  TDrawState state;
  uint32_t texture = 0, sampler = 0;
  int32_t mode = kUntextured;
  std::vector<TQuad> quads;
  size_t first = 0;  // where its quads were uploaded
};

class TFramePlan {
 public:
  struct Item {
    TDrawState state;
    uint32_t texture, sampler;
    TQuad quad;
    uint32_t rank;  // ranked depth order, nearest first (ranked world quads only)
    float z;        // the world Z given (quad.z becomes the ranked depth)
  };
  // The rank of a world quad dropped by the near or far plane.
  static constexpr uint32_t kClipped = UINT32_MAX;

  // Starts a frame drawn with the spaces indexed by TSpace; the world's
  // matrix gets its depth row here, from `worldDepth` or from the ranks.
  void Begin(const TSpaceSetup (&spaces)[3], const TDepthMapping& worldDepth);
  // Appends a quad; texture 0 draws it untextured whatever its mode.
  void Add(const TDrawState& state, uint32_t texture, uint32_t sampler, const TQuad& quad);
  // Ranks the world and lays the frame out in batches.
  void Prepare();

  const TSpaceSetup (&Spaces() const)[3] { return spaces_; }
  const std::vector<Item>& Items() const { return items_; }
  std::vector<TBatch>& Batches() { return batches_; }
  // Batches of the world quads that come first in the frame; the rest
  // (HUD, panels, any later world) follow them.
  size_t WorldBatches() const { return worldBatches_; }
  // Items of the world that come first in the frame.
  size_t WorldItems() const { return worldItems_; }
  // Whether a batch tests depth: then the depth buffer is cleared first.
  bool UsesDepth() const { return usesDepth_; }
  // Whether the world got ranked depths.
  bool RankedDepth() const { return ranked_; }

  // Groups the given ranked items into batches appended to `out`, nearest
  // first; sorts `items` by rank on the way.
  void GroupRanked(std::vector<uint32_t>& items, std::vector<TBatch>& out) const;

  // Chooses the rectangles drawn again over a kept picture of the first
  // `WorldItems()` items, those not marked in `still`, in a `width` x
  // `height` framebuffer, and groups, for each, the quads reaching into it.
  // False when drawing the world whole is the better choice.
  bool PlanMovingBoxes(const std::vector<uint8_t>& still, int width, int height);
  const std::vector<TPixelBox>& MovingBoxes() const { return moving_; }
  std::vector<TBatch>& BoxBatches() { return boxBatches_; }
  // boxBatches_ end of each moving box.
  const std::vector<size_t>& BoxEnds() const { return boxEnds_; }

 private:
  // Gives every world quad its ranked depth, when the frame allows it.
  void RankWorld();
  // Groups items [first, last), all of one space, into batches.
  void Schedule(size_t first, size_t last);
  void ScheduleRanked(size_t first, size_t last);

  TSpaceSetup spaces_[3] = {};
  std::vector<Item> items_;
  std::vector<uint32_t> order_;
  // Kept between frames so that a frame allocates nothing once warm.
  std::vector<uint32_t> depth_, stretch_;
  std::vector<TBatch> batches_;
  std::vector<int> placed_;  // batch of each pending item
  size_t worldBatches_ = 0, worldItems_ = 0;
  bool prepared_ = false, usesDepth_ = false, ranked_ = false;

  std::vector<TPixelBox> itemBoxes_;  // per world item
  std::vector<TPixelBox> moving_;
  std::vector<uint32_t> pick_;
  std::vector<TBatch> boxBatches_;
  std::vector<size_t> boxEnds_;
};

}  // namespace platform
