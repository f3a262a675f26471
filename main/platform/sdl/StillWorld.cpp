/*
 * Decides each frame whether the world of a frame plan is drawn whole or in two parts, and draws
 * the two-part case. In Choose, FollowStillness first counts, for each quad fingerprint and for
 * the camera and background, how many calls in a row they stayed the same, and marks still_. Then
 * the plan picks the moving boxes, the kept picture's framebuffer is ensured, and kept_ is
 * compared with this frame's still quads to choose Kept or Made. Draw acts on the use_ and
 * background_ that Choose left, so it belongs after Choose on the same plan. Every GL call here
 * needs the context current.
 */
#include "platform/sdl/StillWorld.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace platform {

namespace {

// A world quad counts as still once it has stayed the same for this many
// frames in a row, with the camera too: a figure that stops for a moment is
// not worth a new kept picture.
constexpr uint32_t kStillFrames = 20;
// Beyond this many world quads the world is drawn whole: following more
// would cost what it saves.
constexpr size_t kMaxStillItems = 4096;

// Folds v into h by xor, multiply and shift. The result depends on order, so the same words in
// another order give another fingerprint.
uint64_t Mix(uint64_t h, uint64_t v) {
  h = (h ^ v) * 0x9E3779B97F4A7C15ULL;
  return h ^ (h >> 29);
}

// Puts space at bit 0, blend at bit 8 and the depth test at bit 16.
uint64_t StateBits(const TDrawState& state) {
  return static_cast<uint64_t>(state.space) | static_cast<uint64_t>(state.blend) << 8 |
         static_cast<uint64_t>(state.depthTest) << 16;
}

// Blits the colour of the width × height rectangle at the origin. It leaves the read and draw
// bindings on two different framebuffers, so callers rebind afterwards.
void Copy(GLuint from, GLuint to, int width, int height) {
  glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
  glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

}  // namespace

// colour_ is generated together with framebuffer_, so one check covers both.
TStillWorld::~TStillWorld() {
  if (framebuffer_) {
    glDeleteFramebuffers(1, &framebuffer_);
    glDeleteRenderbuffers(1, &colour_);
  }
}

// The quad is compared bytewise: +0 and -0 differ, while two identical NaNs match.
bool TStillWorld::StillQuad::operator==(const StillQuad& other) const {
  return state == other.state && texture == other.texture && sampler == other.sampler &&
         std::memcmp(&quad, &other.quad, sizeof quad) == 0;
}

// Carrying item.z into quad.z makes the same quad at another world depth count as a different
// quad.
TStillWorld::StillQuad TStillWorld::StillQuadOf(const TFramePlan::Item& item) {
  StillQuad still{item.state, item.texture, item.sampler, item.quad};
  still.quad.z = item.z;
  return still;
}

bool TStillWorld::FollowStillness(const TFramePlan& plan, const TStillBackground& background) {
  const TSpaceSetup& world = plan.Spaces()[static_cast<int>(TSpace::World)];
  const bool sameView =
      background == lastBackground_ && std::memcmp(&world, &lastSetup_, sizeof world) == 0;
  // Capped at kStillFrames + 1 so the counter cannot overflow while it stays above the threshold.
  setupStreak_ = sameView ? std::min(setupStreak_, kStillFrames) + 1 : 1;
  lastSetup_ = world;
  lastBackground_ = background;

  const std::vector<TFramePlan::Item>& items = plan.Items();
  const size_t worldEnd = plan.WorldItems();
  // Over the limit the streaks are dropped, so counting starts again from 1 once the world
  // shrinks.
  if (worldEnd > kMaxStillItems) {
    streaks_.clear();
    return false;
  }
  nextStreaks_.clear();
  still_.assign(worldEnd, 0);
  for (size_t i = 0; i < worldEnd; ++i) {
    const TFramePlan::Item& item = items[i];
    const TQuad quad = StillQuadOf(item).quad;
    uint64_t words[sizeof quad / 8];
    std::memcpy(words, &quad, sizeof quad);
    // Example: a quad first seen gets streak 1. If it is unchanged on the next 19 calls, it
    // reaches 20 = kStillFrames and is marked still on that 20th call.
    uint64_t fingerprint = Mix(Mix(0, item.texture | static_cast<uint64_t>(item.sampler) << 32),
                               StateBits(item.state));
    for (uint64_t word : words) fingerprint = Mix(fingerprint, word);
    uint32_t streak = 1;
    // lower_bound relies on streaks_ being sorted, which the sort below ensures for the next call.
    auto seen = std::lower_bound(streaks_.begin(), streaks_.end(),
                                 std::pair<uint64_t, uint32_t>(fingerprint, 0));
    if (seen != streaks_.end() && seen->first == fingerprint)
      streak = std::min(seen->second, kStillFrames) + 1;
    nextStreaks_.emplace_back(fingerprint, streak);
    still_[i] = streak >= kStillFrames;
  }
  // When quads share a fingerprint, sorting the pairs puts the lower streak first and unique keeps
  // it, so duplicates count from the least still.
  std::sort(nextStreaks_.begin(), nextStreaks_.end());
  nextStreaks_.erase(std::unique(nextStreaks_.begin(), nextStreaks_.end(),
                                 [](const auto& a, const auto& b) { return a.first == b.first; }),
                     nextStreaks_.end());
  streaks_.swap(nextStreaks_);

  // Two parts need a ranked world ahead of everything else, and nothing
  // after it that reads the depth buffer.
  if (!plan.RankedDepth() || setupStreak_ < kStillFrames) return false;
  for (size_t i = worldEnd; i < items.size(); ++i)
    if (items[i].state.space == TSpace::World || items[i].state.depthTest) return false;
  return true;
}

// A refused framebuffer is never tried again. A resize reallocates the storage and clears
// keptValid_. Choose calls this before KeptPictureHolds, so a resize turns Kept into Made in the
// same frame.
bool TStillWorld::Framebuffer(GLuint target, int width, int height) {
  if (refused_) return false;
  if (framebuffer_ && width == width_ && height == height_) return true;
  if (!framebuffer_) {
    glGenFramebuffers(1, &framebuffer_);
    glGenRenderbuffers(1, &colour_);
  }
  glBindRenderbuffer(GL_RENDERBUFFER, colour_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, target);
  width_ = width;
  height_ = height;
  keptValid_ = false;
  refused_ = !complete;
  return complete;
}

void TStillWorld::WarmUp(GLuint target, int width, int height) {
  // Empty sizes and refused framebuffers skip the warm-up.
  if (width <= 0 || height <= 0 || !Framebuffer(target, width, height)) return;
  HoldDrawingTo(nullptr);
  Copy(target, framebuffer_, 1, 1);
  Copy(framebuffer_, target, 1, 1);
  glBindFramebuffer(GL_FRAMEBUFFER, target);
}

bool TStillWorld::KeptPictureHolds(const TFramePlan& plan,
                                   const TStillBackground& background) const {
  // It holds while the same still quads, in the same order, are shown
  // through the same camera onto the same background.
  const TSpaceSetup& world = plan.Spaces()[static_cast<int>(TSpace::World)];
  if (!keptValid_ || !(background == keptBackground_) ||
      std::memcmp(&world, &keptSetup_, sizeof world) != 0)
    return false;
  const std::vector<TFramePlan::Item>& items = plan.Items();
  // k walks kept_ in step with the still, unclipped quads; any mismatch, or a different count
  // either way, fails.
  size_t k = 0;
  for (size_t i = 0; i < plan.WorldItems(); ++i) {
    if (!still_[i] || items[i].rank == TFramePlan::kClipped) continue;
    if (k == kept_.size() || !(kept_[k++] == StillQuadOf(items[i]))) return false;
  }
  return k == kept_.size();
}

// pick_ holds the plan indexes of the same quads as kept_, and GroupRanked turns them into
// pictureBatches_. keptValid_ is set only in Draw, once the picture has been copied aside.
void TStillWorld::NewKeptPicture(const TFramePlan& plan, const TStillBackground& background) {
  const std::vector<TFramePlan::Item>& items = plan.Items();
  kept_.clear();
  pick_.clear();
  for (size_t i = 0; i < plan.WorldItems(); ++i) {
    if (!still_[i] || items[i].rank == TFramePlan::kClipped) continue;
    kept_.push_back(StillQuadOf(items[i]));
    pick_.push_back(static_cast<uint32_t>(i));
  }
  plan.GroupRanked(pick_, pictureBatches_);
  keptSetup_ = plan.Spaces()[static_cast<int>(TSpace::World)];
  keptBackground_ = background;
}

// Each failed step falls back to Whole: no stillness, an empty background, no moving-box plan, or
// a refused framebuffer. pictureBatches_ is cleared first, so Whole and Kept frames have no
// picture batches to upload.
TStillUse TStillWorld::Choose(TFramePlan& plan, const TStillBackground& background, GLuint target) {
  use_ = TStillUse::Whole;
  pictureBatches_.clear();
  if (!FollowStillness(plan, background) || background.width <= 0 || background.height <= 0)
    return use_;
  if (!plan.PlanMovingBoxes(still_, background.width, background.height)) return use_;
  if (!Framebuffer(target, background.width, background.height)) return use_;
  const bool same = KeptPictureHolds(plan, background);
  if (!same) NewKeptPicture(plan, background);
  background_ = background;
  use_ = same ? TStillUse::Kept : TStillUse::Made;
  return use_;
}

void TStillWorld::Draw(TFramePlan& plan, TQuadBatch& batch, GLuint target) {
  const int w = background_.width, h = background_.height;
  if (use_ == TStillUse::Made) {
    // Drawn where the frame goes, then copied: drawing into a framebuffer of
    // another format would make the software renderer build its drawing
    // programs anew for it, tens of milliseconds in one frame.
    batch.Draw(PictureBatches(), plan.Spaces());
    Copy(target, framebuffer_, w, h);
    keptValid_ = true;
  } else {
    HoldDrawingTo(nullptr);
    Copy(framebuffer_, target, w, h);
  }
  // Copy left the read and draw bindings split; this binds both to target before the boxes are
  // drawn.
  glBindFramebuffer(GL_FRAMEBUFFER, target);

  const std::vector<TPixelBox>& moving = plan.MovingBoxes();
  const std::vector<size_t>& ends = plan.BoxEnds();
  std::vector<TBatch>& boxBatches = plan.BoxBatches();
  size_t first = 0;
  // Each box is cleared to the background, then its share of BoxBatches is drawn. Example: ends
  // {3, 5} draws batches 0–2 into box 0 and 3–4 into box 1.
  for (size_t b = 0; b < moving.size(); ++b) {
    ClearPixels(background_.colour, true, &moving[b]);
    batch.Draw(TBatchRange::Of(boxBatches, first, ends[b]), plan.Spaces());
    first = ends[b];
  }
  HoldDrawingTo(nullptr);
}

}  // namespace platform
