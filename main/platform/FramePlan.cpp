#include "platform/FramePlan.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>

namespace platform {

namespace {

// Beyond this many quads in one stretch the pairwise checks cost more than
// they save: keep the given order, grouping only neighbours.
constexpr size_t kMaxRegrouped = 2048;
// World depths closer than this may tie in a 24-bit depth buffer.
constexpr float kSameDepth = 1e-4f;
// The depth buffer holds 24 bits (the back end asks for that much, and the
// scaled frame's buffer has it). Ranked depths are this far apart, sixteen
// of its steps, so no rounding can merge two of them.
constexpr double kDepthUnits = (1 << 24) - 1;
constexpr float kRankStep = 1.0f / (1 << 20);
constexpr size_t kMaxRanked = (1 << 20) - 2;
// Beyond these the world is drawn whole: drawing more or larger moving
// rectangles again would cost what the kept picture saves.
constexpr size_t kMaxMovingBoxes = 32;

struct Box {
  float minX, minY, maxX, maxY;
};

Box BoxOf(const TQuad& q) {
  float x0 = q.x0 + (q.x1 - q.x0) * q.s0, x1 = q.x0 + (q.x1 - q.x0) * q.s1;
  float y0 = q.y0 + (q.y1 - q.y0) * q.t0, y1 = q.y0 + (q.y1 - q.y0) * q.t1;
  return {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
}

bool Overlap(const Box& a, const Box& b) {
  return a.maxX > b.minX && a.minX < b.maxX && a.maxY > b.minY && a.minY < b.maxY;
}

// Quads whose result depends on what lies behind them whatever the depths.
bool OrderAlwaysMatters(const TDrawState& s) { return !s.depthTest || s.blend != TBlend::Opaque; }

bool SameKey(const TBatch& batch, const TFramePlan::Item& item) {
  return batch.state == item.state && batch.texture == item.texture &&
         batch.sampler == item.sampler && batch.mode == item.quad.mode;
}

// Starts a batch for an item at the end of `list`.
TBatch& NewBatch(std::vector<TBatch>& list, const TFramePlan::Item& item) {
  TBatch& batch = list.emplace_back();
  batch.state = item.state;
  batch.texture = item.texture;
  batch.sampler = item.sampler;
  batch.mode = item.quad.mode;
  return batch;
}

// Window pixels a world quad (the part drawn) can touch, with a pixel to
// spare, cut to `clip`; empty when cut away wholly.
TPixelBox PixelsOf(const TQuad& q, const TSpaceSetup& setup, const TPixelBox& clip) {
  const float* m = setup.matrix;
  const int* v = setup.viewport;
  float minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
  for (float s : {q.s0, q.s1})
    for (float t : {q.t0, q.t1}) {
      float x = q.x0 + (q.x1 - q.x0) * s, y = q.y0 + (q.y1 - q.y0) * t;
      float w = m[3] * x + m[7] * y + m[11] * q.z + m[15];
      float cx = (m[0] * x + m[4] * y + m[8] * q.z + m[12]) / w,
            cy = (m[1] * x + m[5] * y + m[9] * q.z + m[13]) / w;
      float px = static_cast<float>(v[0]) + (cx * 0.5f + 0.5f) * static_cast<float>(v[2]);
      float py = static_cast<float>(v[1]) + (cy * 0.5f + 0.5f) * static_cast<float>(v[3]);
      // Not a number: the quad may be anywhere.
      if (!(px == px) || !(py == py)) return clip;
      minX = std::min(minX, px);
      maxX = std::max(maxX, px);
      minY = std::min(minY, py);
      maxY = std::max(maxY, py);
    }
  auto cut = [](float value, int low, int high) {
    return static_cast<int>(std::clamp(value, static_cast<float>(low), static_cast<float>(high)));
  };
  TPixelBox box{
      cut(std::floor(minX) - 1, clip.x0, clip.x1), cut(std::floor(minY) - 1, clip.y0, clip.y1),
      cut(std::ceil(maxX) + 1, clip.x0, clip.x1), cut(std::ceil(maxY) + 1, clip.y0, clip.y1)};
  if (box.x0 >= box.x1 || box.y0 >= box.y1) box = {clip.x0, clip.y0, clip.x0, clip.y0};
  return box;
}

}  // namespace

void TFramePlan::Begin(const TSpaceSetup (&spaces)[3], const TDepthMapping& worldDepth) {
  std::copy(std::begin(spaces), std::end(spaces), spaces_);
  float* world = spaces_[static_cast<int>(TSpace::World)].matrix;
  world[2] = world[6] = 0;
  world[10] = worldDepth.scale;
  world[14] = worldDepth.offset;
  items_.clear();
  batches_.clear();
  worldBatches_ = worldItems_ = 0;
  prepared_ = usesDepth_ = ranked_ = false;
}

void TFramePlan::Add(const TDrawState& state, uint32_t texture, uint32_t sampler,
                     const TQuad& quad) {
  Item item{state, texture, texture ? sampler : 0, quad, 0, quad.z};
  if (!texture) item.quad.mode = kUntextured;
  items_.push_back(item);
}

void TFramePlan::RankWorld() {
  order_.clear();
  for (size_t i = 0; i < items_.size(); ++i) {
    const Item& item = items_[i];
    if (item.state.space != TSpace::World) continue;
    if (!item.state.depthTest || item.state.blend != TBlend::Opaque) return;
    order_.push_back(static_cast<uint32_t>(i));
  }
  if (order_.empty() || order_.size() > kMaxRanked) return;

  // The depth each quad would leave in the buffer: clip, then window depth
  // in the buffer's own steps, so that quads the buffer cannot tell apart
  // tie as they would there.
  const float* m = spaces_[static_cast<int>(TSpace::World)].matrix;
  std::vector<uint32_t>& depth = depth_;
  depth.assign(items_.size(), 0);
  size_t kept = 0;
  for (uint32_t i : order_) {
    float ndc = m[10] * items_[i].quad.z + m[14];
    if (!(ndc >= -1 && ndc <= 1)) {
      items_[i].rank = kClipped;
      continue;
    }
    depth[i] =
        static_cast<uint32_t>(std::lround((static_cast<double>(ndc) * 0.5 + 0.5) * kDepthUnits));
    order_[kept++] = i;
  }
  order_.resize(kept);
  // Nearest first; on a tie the later one first, as it is the one that shows.
  std::sort(order_.begin(), order_.end(), [&depth](uint32_t a, uint32_t b) {
    return depth[a] != depth[b] ? depth[a] < depth[b] : a > b;
  });
  for (size_t r = 0; r < order_.size(); ++r) {
    Item& item = items_[order_[r]];
    item.rank = static_cast<uint32_t>(r);
    item.quad.z = static_cast<float>(r + 1) * kRankStep;
  }
  // World depth now comes straight from the rank: window depth = z.
  float* world = spaces_[static_cast<int>(TSpace::World)].matrix;
  world[10] = 2;
  world[14] = -1;
  ranked_ = true;
}

void TFramePlan::Prepare() {
  if (prepared_) return;
  prepared_ = true;
  RankWorld();
  while (worldItems_ < items_.size() && items_[worldItems_].state.space == TSpace::World)
    ++worldItems_;
  size_t first = 0;
  for (size_t i = 1; i <= items_.size(); ++i) {
    if (i < items_.size() && items_[i].state.space == items_[first].state.space) continue;
    if (ranked_ && items_[first].state.space == TSpace::World) {
      ScheduleRanked(first, i);
    } else {
      Schedule(first, i);
    }
    if (first == 0 && items_[first].state.space == TSpace::World) worldBatches_ = batches_.size();
    first = i;
  }
  for (const TBatch& batch : batches_) usesDepth_ = usesDepth_ || batch.state.depthTest;
}

// Ranked quads never conflict: one batch per texture, in the order of each
// texture's nearest quad, and nearest first within a batch.
void TFramePlan::ScheduleRanked(size_t first, size_t last) {
  std::vector<uint32_t>& stretch = stretch_;
  stretch.clear();
  for (size_t i = first; i < last; ++i)
    if (items_[i].rank != kClipped) stretch.push_back(static_cast<uint32_t>(i));
  GroupRanked(stretch, batches_);
}

void TFramePlan::GroupRanked(std::vector<uint32_t>& items, std::vector<TBatch>& out) const {
  std::sort(items.begin(), items.end(),
            [this](uint32_t a, uint32_t b) { return items_[a].rank < items_[b].rank; });
  const size_t base = out.size();
  for (uint32_t i : items) {
    const Item& item = items_[i];
    size_t target = base;
    while (target < out.size() && !SameKey(out[target], item)) ++target;
    if (target == out.size()) NewBatch(out, item);
    out[target].quads.push_back(item.quad);
  }
}

void TFramePlan::Schedule(size_t first, size_t last) {
  const size_t base = batches_.size(), n = last - first;
  const Item* pending = items_.data() + first;
  const bool regroup = n <= kMaxRegrouped;
  std::vector<Box> boxes;
  if (regroup) {
    boxes.reserve(n);
    for (size_t i = 0; i < n; ++i) boxes.push_back(BoxOf(pending[i].quad));
  }
  placed_.assign(n, 0);
  for (size_t i = 0; i < n; ++i) {
    const Item& item = pending[i];
    // The earliest batch this quad may join: after every earlier quad it
    // conflicts with (or with it, in the same batch).
    size_t low = base;
    if (!regroup) {
      low = std::max(base, batches_.size() > 0 ? batches_.size() - 1 : 0);
    } else {
      for (size_t j = 0; j < i; ++j) {
        if (!Overlap(boxes[i], boxes[j])) continue;
        const Item& other = pending[j];
        if (!OrderAlwaysMatters(item.state) && !OrderAlwaysMatters(other.state) &&
            std::fabs(item.quad.z - other.quad.z) > kSameDepth)
          continue;
        size_t b = static_cast<size_t>(placed_[j]);
        low = std::max(low, SameKey(batches_[b], item) ? b : b + 1);
      }
    }
    size_t target = low;
    while (target < batches_.size() && !SameKey(batches_[target], item)) ++target;
    if (target == batches_.size()) NewBatch(batches_, item);
    batches_[target].quads.push_back(item.quad);
    placed_[i] = static_cast<int>(target);
  }
}

bool TFramePlan::PlanMovingBoxes(const std::vector<uint8_t>& still, int width, int height) {
  const size_t worldEnd = worldItems_;
  const TSpaceSetup& world = spaces_[static_cast<int>(TSpace::World)];
  const int* v = world.viewport;
  const TPixelBox clip{std::max(v[0], 0), std::max(v[1], 0), std::min(v[0] + v[2], width),
                       std::min(v[1] + v[3], height)};
  if (clip.x0 >= clip.x1 || clip.y0 >= clip.y1) return false;

  // Where each quad that is drawn lies; the moving ones are drawn again.
  itemBoxes_.resize(worldEnd);
  moving_.clear();
  long movingArea = 0;
  size_t stillCount = 0;
  for (size_t i = 0; i < worldEnd; ++i) {
    if (items_[i].rank == kClipped) continue;
    const TPixelBox box = itemBoxes_[i] = PixelsOf(items_[i].quad, world, clip);
    if (still[i]) {
      ++stillCount;
    } else if (box.x1 > box.x0) {
      moving_.push_back(box);
      movingArea += static_cast<long>(box.x1 - box.x0) * (box.y1 - box.y0);
    }
  }
  if (stillCount == 0 || moving_.size() > kMaxMovingBoxes ||
      movingArea * 2 > static_cast<long>(width) * height)
    return false;

  // Every quad reaching into each moving rectangle, nearest first.
  boxBatches_.clear();
  boxEnds_.clear();
  for (const TPixelBox& box : moving_) {
    pick_.clear();
    for (size_t i = 0; i < worldEnd; ++i) {
      const TPixelBox& b = itemBoxes_[i];
      if (items_[i].rank != kClipped && b.x0 < box.x1 && box.x0 < b.x1 && b.y0 < box.y1 &&
          box.y0 < b.y1)
        pick_.push_back(static_cast<uint32_t>(i));
    }
    GroupRanked(pick_, boxBatches_);
    boxEnds_.push_back(boxBatches_.size());
  }
  return true;
}

}  // namespace platform
