// The still part of the world, kept as a picture between frames.
//
// A ranked world whose camera holds still can be drawn in two parts. The
// quads that have not changed for a while (the street's tiles, the lanterns)
// are drawn once and the picture they make is kept, then copied into every
// following frame for as long as the same still quads are shown through the
// same camera onto the same background. Over it, only the rectangle of each
// moving quad is drawn again, from the background up, with every quad that
// reaches into it (the frame plan chooses them). Each pixel is worked out by
// the same program from the same values either way, and the depth test keeps
// the same quad, so the frame is the one the whole world drawn at once would
// give.
//
// A quad counts as still once its fingerprint (what it draws: picture,
// sampler, state, rectangle, part, colour, world Z) has shown up in
// kStillFrames calls in a row, with the camera and background too. Whether
// the kept picture still holds is decided by comparing the still quads field
// by field; the fingerprints only choose which quads to try.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/FramePlan.h"
#include "platform/sdl/GlApi.h"
#include "platform/sdl/QuadBatch.h"
#include "platform/sdl/RenderStats.h"

namespace platform {

// What lies under the world: the whole framebuffer cleared to one colour.
struct TStillBackground {
  int width = 0, height = 0;  // of the framebuffer
  float colour[4] = {};
  // Changes whenever the texels behind a texture name may have changed.
  uint64_t pictures = 0;
  bool operator==(const TStillBackground&) const = default;
};

class TStillWorld {
 public:
  // Needs the GL context current for the destructor.
  TStillWorld() = default;
  ~TStillWorld();
  TStillWorld(const TStillWorld&) = delete;
  TStillWorld& operator=(const TStillWorld&) = delete;

  // Makes the kept picture's framebuffer for a frame of `target`'s size and
  // copies a pixel each way, before the frame is drawn into `target` (which
  // must be cleared after): the first copies make the software renderer
  // build its copying programs, tens of milliseconds better spent where
  // nobody waits.
  void WarmUp(GLuint target, int width, int height);

  // Follows how many calls in a row each world quad of the prepared `plan`
  // and the camera have stayed the same for, and chooses how this frame's
  // world is drawn into `target`: Whole (the caller draws it), Made (the
  // picture is made anew; the caller clears the frame to the background
  // first) or Kept.
  TStillUse Choose(TFramePlan& plan, const TStillBackground& background, GLuint target);
  // Batches of the picture to make (Made only), uploaded with the frame's.
  TBatchRange PictureBatches() {
    return TBatchRange::Of(pictureBatches_, 0, pictureBatches_.size());
  }
  // Draws the chosen world into `target`: the still part made and copied
  // aside, or copied in, then each moving rectangle from the background up.
  void Draw(TFramePlan& plan, TQuadBatch& batch, GLuint target);

 private:
  // A world quad as the kept picture depends on it.
  struct StillQuad {
    TDrawState state;
    uint32_t texture, sampler;
    TQuad quad;  // z: the world Z
    bool operator==(const StillQuad& other) const;
  };
  static StillQuad StillQuadOf(const TFramePlan::Item& item);

  // Marks each still quad of the plan; false when the frame cannot be drawn
  // in two parts.
  bool FollowStillness(const TFramePlan& plan, const TStillBackground& background);
  // The framebuffer holding the kept picture, `width` x `height`; false if
  // the driver refuses it. Leaves `target` bound.
  bool Framebuffer(GLuint target, int width, int height);
  // Whether the kept picture shows this frame's still quads.
  bool KeptPictureHolds(const TFramePlan& plan, const TStillBackground& background) const;
  // Notes this frame's still quads as the kept picture's and groups them
  // into pictureBatches_.
  void NewKeptPicture(const TFramePlan& plan, const TStillBackground& background);

  GLuint framebuffer_ = 0, colour_ = 0;
  int width_ = 0, height_ = 0;
  bool refused_ = false;         // the driver would not make the framebuffer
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
  std::vector<uint8_t> still_;  // per world item: counted as still this frame
  std::vector<uint32_t> pick_;
  std::vector<TBatch> pictureBatches_;
  // This frame's choice, for Draw.
  TStillUse use_ = TStillUse::Whole;
  TStillBackground background_{};
};

}  // namespace platform
