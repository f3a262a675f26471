// Everything the renderer draws is a textured rectangle. A frame is collected
// as a list of quads in drawing order and sent as a few instanced draws, one
// per run of quads with the same texture and GL state.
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
// A ranked world whose camera holds still can be drawn in two parts. The
// quads that have not changed for a while (the street's tiles, the lanterns)
// are drawn once and the picture they make is kept, then copied into every
// following frame for as long as the same still quads are shown through the
// same camera onto the same background. Over it, only the rectangle of each
// moving quad is drawn again, from the background up, with every quad that
// reaches into it. Each pixel is worked out by the same program from the same
// values either way, and the depth test keeps the same quad, so the frame is
// the one the whole world drawn at once would give.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "platform/sdl/GlApi.h"
#include "platform/sdl/RenderStats.h"

namespace platform {

// Where a quad's corners are given: world units through the camera, pixels
// of the viewer (Y down), or pixels of the whole window (Y down).
enum class TSpace : uint8_t { World, Viewer, Window };
enum class TBlend : uint8_t { Opaque, Additive, Transparency, Modulate };

struct TDrawState {
  TSpace space = TSpace::Viewer;
  TBlend blend = TBlend::Opaque;
  bool depthTest = false;  // LEQUAL with depth writes when on
  bool operator==(const TDrawState&) const = default;
};

// How a texel t becomes the drawn colour, given the quad's colour c.
enum TTexMode : int32_t {
  kUntextured,  // c
  kReplace,     // t
  kDecal,       // rgb = mix(c, t, t.a), alpha = c.a
  kModulate,    // c * t
  kBlend,       // rgb = c * (1 - t) (black environment colour), alpha = c.a * t.a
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

// What lies under the world when it is drawn in a still and a moving part:
// the whole framebuffer cleared to one colour.
struct TStillBackground {
  int width = 0, height = 0;  // of the framebuffer
  float colour[4] = {};
  // Changes whenever the texels behind a texture name may have changed.
  uint64_t pictures = 0;
  bool operator==(const TStillBackground&) const = default;
};

class TQuadBatch {
 public:
  // Needs the GL context current, also for the destructor.
  TQuadBatch();
  ~TQuadBatch();
  TQuadBatch(const TQuadBatch&) = delete;
  TQuadBatch& operator=(const TQuadBatch&) = delete;

  // Starts a frame drawn with the spaces indexed by TSpace.
  void Begin(const TSpaceSetup (&spaces)[3]);
  // Appends a quad; texture 0 draws it untextured whatever its mode.
  void Add(const TDrawState& state, GLuint texture, GLuint sampler, const TQuad& quad);
  // Lays the frame out in draws; after this, UsesDepth tells whether the
  // depth buffer must be cleared before Draw.
  void Prepare();
  bool UsesDepth() const { return usesDepth_; }
  // Draws everything added since Begin (preparing it first if need be).
  void Draw();
  // Clears the framebuffer to the background and draws everything added
  // since Begin, the world in a still and a moving part; returns false,
  // drawing nothing, when this frame cannot be drawn so (then clear and
  // Draw). It follows how many of its calls in a row each quad and the
  // camera have stayed the same for.
  bool DrawKeepingStill(const TStillBackground& background);
  // Makes the kept picture's framebuffer for a `width` x `height` frame and
  // copies a pixel each way, before this frame's drawing (which must clear
  // the framebuffer): the first copies make the software renderer build its
  // copying programs, tens of milliseconds better spent where nobody waits.
  void PrepareKeepingStill(int width, int height);
  TStillUse StillUse() const { return stillUse_; }
  // Rectangles drawn again over the kept picture in the last frame.
  int MovingBoxes() const { return movingBoxes_; }

  int DrawCalls() const { return drawCalls_; }
  int Quads() const { return static_cast<int>(quads_.size()); }
  // Whether the last frame drew its world with ranked depths.
  bool RankedDepth() const { return ranked_; }

 private:
  struct Item {
    TDrawState state;
    GLuint texture, sampler;
    TQuad quad;
    uint32_t rank;  // ranked depth order, nearest first (ranked world quads only)
    float z;        // the world Z given (quad.z becomes the ranked depth)
  };
  struct Batch {
    TDrawState state;
    GLuint texture = 0, sampler = 0;
    int32_t mode = kUntextured;
    std::vector<TQuad> quads;
    size_t first = 0;  // in quads_ once laid out
  };
  // A world quad as the kept picture depends on it.
  struct StillQuad {
    TDrawState state;
    GLuint texture, sampler;
    TQuad quad;  // z: the world Z
    bool operator==(const StillQuad& other) const;
  };
  struct PixelBox {
    int x0, y0, x1, y1;  // window pixels, [x0, x1) x [y0, y1), from the bottom
  };

  // A drawing program for each texture mode, built when first needed: a
  // program that does one thing is cheaper per pixel on a software
  // rasterizer than one that chooses.
  struct Program {
    GLuint id = 0;
    GLint matrix = -1, viewport = -1;
  };
  const Program& ProgramFor(int32_t mode);
  // Whether an item may join a batch.
  static bool SameKey(const Batch& batch, const Item& item);
  // Starts a batch for an item at the end of `list`.
  static Batch& NewBatch(std::vector<Batch>& list, const Item& item);

  // Gives every world quad its ranked depth, when the frame allows it.
  void RankWorld();
  // Groups items [first, last), all of one space, into batches.
  void Schedule(size_t first, size_t last);
  void ScheduleRanked(size_t first, size_t last);
  // Orders indices of ranked items nearest first.
  void SortByRank(std::vector<uint32_t>& indices) const;
  // Groups ranked items, given nearest first, into batches appended to `out`.
  void GroupRanked(const std::vector<uint32_t>& nearestFirst, std::vector<Batch>& out) const;
  struct Range {
    Batch *first, *last;
  };
  // Sends the quads of the batches in `ranges` to the buffer, in that order.
  void Upload(std::initializer_list<Range> ranges);
  // Draws the batches of a range, uploaded before, into the bound framebuffer.
  void DrawBatches(Range range);

  // Follows how many frames in a row each world quad and the camera have
  // stayed the same; marks each still quad and returns the number of world
  // items, or -1 when the frame cannot be drawn in two parts.
  int FollowStillness(const TStillBackground& background);
  // The framebuffer holding the kept picture, `width` x `height`; false if
  // the driver refuses it.
  bool StillFramebuffer(int width, int height);
  static StillQuad StillQuadOf(const Item& item);
  // Whether the kept picture shows this frame's still quads (the first
  // `worldEnd` items are the world's).
  bool KeptPictureHolds(size_t worldEnd, const TStillBackground& background) const;
  // Notes this frame's still quads as the kept picture's and groups them
  // into stillBatches_.
  void NewKeptPicture(size_t worldEnd, const TStillBackground& background);
  // Groups, for each moving rectangle, the quads reaching into it into
  // boxBatches_.
  void ScheduleMovingBoxes(size_t worldEnd);

  TSpaceSetup spaces_[3] = {};
  std::vector<Item> items_;
  std::vector<uint32_t> order_;
  // Kept between frames so that a frame allocates nothing once warm.
  std::vector<uint32_t> depth_, stretch_;
  std::vector<Batch> batches_;
  std::vector<int> placed_;  // batch of each pending item
  std::vector<TQuad> quads_;
  Program programs_[kBlend + 1];
  GLuint vao_ = 0, vbo_ = 0;
  size_t capacity_ = 0;
  bool prepared_ = false, usesDepth_ = false, ranked_ = false;

  // The still part of the world, kept between frames.
  GLuint stillFramebuffer_ = 0, stillColour_ = 0;
  int stillWidth_ = 0, stillHeight_ = 0;
  bool stillRefused_ = false;    // the driver would not make the framebuffer
  std::vector<StillQuad> kept_;  // what the kept picture shows, in the given order
  TSpaceSetup keptSetup_{};
  TStillBackground keptBackground_{};
  bool keptValid_ = false;
  // Calls in a row each world quad (by fingerprint) and the camera and
  // background have stayed the same for.
  std::vector<std::pair<uint64_t, uint32_t>> streaks_, nextStreaks_;
  TSpaceSetup lastSetup_{};
  TStillBackground lastBackground_{};
  uint32_t setupStreak_ = 0;
  std::vector<uint8_t> still_;       // per item: counted as still this frame
  std::vector<PixelBox> itemBoxes_;  // per world item
  std::vector<PixelBox> moving_;
  std::vector<uint32_t> pick_;
  std::vector<Batch> stillBatches_, boxBatches_;
  std::vector<size_t> boxEnds_;  // boxBatches_ end of each moving box
  TStillUse stillUse_ = TStillUse::Whole;
  int movingBoxes_ = 0;
  int drawCalls_ = 0;
};

}  // namespace platform
