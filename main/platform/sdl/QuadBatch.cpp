#include "platform/sdl/QuadBatch.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>

namespace platform {

namespace {

const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec4 aRect;
layout(location = 1) in vec4 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aZRef;
layout(location = 5) in vec4 aPart;
uniform mat4 uMatrix;
uniform vec4 uViewport;
flat out vec2 vAt;
flat out vec2 vUvAt;
flat out vec2 vUvPerPixel;
flat out vec4 vColor;
flat out float vRef;
vec2 Place(vec2 fraction) { return aRect.xy + (aRect.zw - aRect.xy) * fraction; }
vec2 InWindow(vec2 p) {
  vec4 c = uMatrix * vec4(p, aZRef.x, 1.0);
  return uViewport.xy + (c.xy / c.w * 0.5 + 0.5) * uViewport.zw;
}
void main() {
  vec2 at = InWindow(aRect.xy), to = InWindow(aRect.zw);
  vAt = at;
  vUvAt = aUv.xy;
  vUvPerPixel = (aUv.zw - aUv.xy) / (to - at);
  vColor = aColor;
  vRef = aZRef.y;
  // Corners picked, not blended, so that parts meet without a seam.
  vec2 fraction = vec2((gl_VertexID & 1) == 0 ? aPart.x : aPart.z, (gl_VertexID >> 1) == 0 ? aPart.y : aPart.w);
  gl_Position = uMatrix * vec4(Place(fraction), aZRef.x, 1.0);
}
)";

// The fragment program of a texture mode: `colour` sets c from the quad's
// colour vColor and, where the mode takes one, the texel t.
std::string FragmentShader(int32_t mode) {
  static const char* const kColour[] = {
      "vec4 c = vColor;",
      "vec4 c = texture(uTex, Uv());",
      "vec4 t = texture(uTex, Uv()); vec4 c = vec4(mix(vColor.rgb, t.rgb, t.a), vColor.a);",
      "vec4 c = vColor * texture(uTex, Uv());",
      "vec4 t = texture(uTex, Uv()); vec4 c = vec4(vColor.rgb * (vec3(1.0) - t.rgb), vColor.a * t.a);",
  };
  return std::string(R"(#version 330 core
uniform sampler2D uTex;
flat in vec2 vAt;
flat in vec2 vUvAt;
flat in vec2 vUvPerPixel;
flat in vec4 vColor;
flat in float vRef;
out vec4 fragColor;
vec2 Uv() { return vUvAt + (gl_FragCoord.xy - vAt) * vUvPerPixel; }
void main() {
  )") + kColour[mode] + R"(
  // The alpha test compares the 8-bit alpha, as fixed-function hardware did.
  if (floor(c.a * 255.0 + 0.5) < vRef) discard;
  fragColor = c;
}
)";
}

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
// The rank of a world quad dropped by the near or far plane.
constexpr uint32_t kClipped = UINT32_MAX;

// A world quad counts as still once it has stayed the same for this many
// frames in a row, with the camera too: a figure that stops for a moment is
// not worth a new kept picture.
constexpr uint32_t kStillFrames = 20;
// Beyond these the world is drawn whole: following more quads, or drawing
// more or larger moving rectangles again, would cost what it saves.
constexpr size_t kMaxStillItems = 4096;
constexpr size_t kMaxMovingBoxes = 32;

struct Box {
  float minX, minY, maxX, maxY;
};

uint64_t Mix(uint64_t h, uint64_t v) {
  h = (h ^ v) * 0x9E3779B97F4A7C15ULL;
  return h ^ (h >> 29);
}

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

void ApplyState(const TDrawState& state) {
  if (state.depthTest) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
  } else {
    glDisable(GL_DEPTH_TEST);
  }
  switch (state.blend) {
    case TBlend::Opaque:
      glDisable(GL_BLEND);
      break;
    case TBlend::Additive:
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE);
      break;
    case TBlend::Transparency:
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      break;
    case TBlend::Modulate:
      glEnable(GL_BLEND);
      glBlendFunc(GL_DST_COLOR, GL_ZERO);
      break;
  }
}

}  // namespace

TQuadBatch::TQuadBatch() {
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vbo_);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  for (GLuint i : {0u, 1u, 2u, 3u, 5u}) {
    glEnableVertexAttribArray(i);
    glVertexAttribDivisor(i, 1);
  }
}

TQuadBatch::~TQuadBatch() {
  glDeleteBuffers(1, &vbo_);
  glDeleteVertexArrays(1, &vao_);
  for (const Program& program : programs_) glDeleteProgram(program.id);
  if (stillFramebuffer_) {
    glDeleteFramebuffers(1, &stillFramebuffer_);
    glDeleteRenderbuffers(1, &stillColour_);
  }
}

const TQuadBatch::Program& TQuadBatch::ProgramFor(int32_t mode) {
  Program& program = programs_[mode];
  if (!program.id) {
    program.id = gl::BuildProgram(kVertexShader, FragmentShader(mode).c_str());
    program.matrix = glGetUniformLocation(program.id, "uMatrix");
    program.viewport = glGetUniformLocation(program.id, "uViewport");
    glUseProgram(program.id);
    glUniform1i(glGetUniformLocation(program.id, "uTex"), 0);
  }
  return program;
}

bool TQuadBatch::SameKey(const Batch& batch, const Item& item) {
  return batch.state == item.state && batch.texture == item.texture && batch.sampler == item.sampler &&
         batch.mode == item.quad.mode;
}

TQuadBatch::Batch& TQuadBatch::NewBatch(std::vector<Batch>& list, const Item& item) {
  Batch& batch = list.emplace_back();
  batch.state = item.state;
  batch.texture = item.texture;
  batch.sampler = item.sampler;
  batch.mode = item.quad.mode;
  return batch;
}

void TQuadBatch::Begin(const TSpaceSetup (&spaces)[3]) {
  std::copy(std::begin(spaces), std::end(spaces), spaces_);
  items_.clear();
  batches_.clear();
  quads_.clear();
  prepared_ = usesDepth_ = ranked_ = false;
  drawCalls_ = 0;
  stillUse_ = TStillUse::Whole;
  movingBoxes_ = 0;
}

void TQuadBatch::Add(const TDrawState& state, GLuint texture, GLuint sampler, const TQuad& quad) {
  Item item{state, texture, texture ? sampler : 0, quad, 0, quad.z};
  if (!texture) item.quad.mode = kUntextured;
  items_.push_back(item);
}

void TQuadBatch::RankWorld() {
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
    depth[i] = static_cast<uint32_t>(std::lround((static_cast<double>(ndc) * 0.5 + 0.5) * kDepthUnits));
    order_[kept++] = i;
  }
  order_.resize(kept);
  // Nearest first; on a tie the later one first, as it is the one that shows.
  std::sort(order_.begin(), order_.end(),
            [&depth](uint32_t a, uint32_t b) { return depth[a] != depth[b] ? depth[a] < depth[b] : a > b; });
  for (size_t r = 0; r < order_.size(); ++r) {
    Item& item = items_[order_[r]];
    item.rank = static_cast<uint32_t>(r);
    item.quad.z = static_cast<float>(r + 1) * kRankStep;
  }
  // World depth now comes straight from the rank: window depth = z.
  float* world = spaces_[static_cast<int>(TSpace::World)].matrix;
  world[2] = world[6] = 0;
  world[10] = 2;
  world[14] = -1;
  ranked_ = true;
}

void TQuadBatch::Prepare() {
  if (prepared_) return;
  prepared_ = true;
  RankWorld();
  size_t first = 0;
  for (size_t i = 1; i <= items_.size(); ++i) {
    if (i < items_.size() && items_[i].state.space == items_[first].state.space) continue;
    if (ranked_ && items_[first].state.space == TSpace::World) {
      ScheduleRanked(first, i);
    } else {
      Schedule(first, i);
    }
    first = i;
  }
  for (const Batch& batch : batches_) usesDepth_ = usesDepth_ || batch.state.depthTest;
}

// Ranked quads never conflict: one batch per texture, in the order of each
// texture's nearest quad, and nearest first within a batch.
void TQuadBatch::ScheduleRanked(size_t first, size_t last) {
  std::vector<uint32_t>& stretch = stretch_;
  stretch.clear();
  for (size_t i = first; i < last; ++i)
    if (items_[i].rank != kClipped) stretch.push_back(static_cast<uint32_t>(i));
  SortByRank(stretch);
  GroupRanked(stretch, batches_);
}

void TQuadBatch::SortByRank(std::vector<uint32_t>& indices) const {
  std::sort(indices.begin(), indices.end(), [this](uint32_t a, uint32_t b) { return items_[a].rank < items_[b].rank; });
}

void TQuadBatch::GroupRanked(const std::vector<uint32_t>& nearestFirst, std::vector<Batch>& out) const {
  const size_t base = out.size();
  for (uint32_t i : nearestFirst) {
    const Item& item = items_[i];
    size_t target = base;
    while (target < out.size() && !SameKey(out[target], item)) ++target;
    if (target == out.size()) NewBatch(out, item);
    out[target].quads.push_back(item.quad);
  }
}

void TQuadBatch::Schedule(size_t first, size_t last) {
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

void TQuadBatch::Upload(std::initializer_list<Range> ranges) {
  quads_.clear();
  for (const Range& range : ranges)
    for (Batch* batch = range.first; batch != range.last; ++batch) {
      batch->first = quads_.size();
      quads_.insert(quads_.end(), batch->quads.begin(), batch->quads.end());
    }
  if (quads_.empty()) return;
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  size_t bytes = quads_.size() * sizeof(TQuad);
  if (bytes > capacity_) capacity_ = bytes * 2;
  // Orphan the old storage so the driver need not wait for the last frame.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity_), nullptr, GL_STREAM_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), quads_.data());
}

void TQuadBatch::DrawBatches(Range range) {
  if (range.first == range.last) return;
  const TSpaceSetup(&spaces)[3] = spaces_;
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  int currentSpace = -1;
  const Program* currentProgram = nullptr;
  glActiveTexture(GL_TEXTURE0);
  for (const Batch* batch = range.first; batch != range.last; ++batch) {
    int space = static_cast<int>(batch->state.space);
    const Program& program = ProgramFor(batch->mode);
    if (space != currentSpace || &program != currentProgram) {
      const TSpaceSetup& setup = spaces[space];
      if (space != currentSpace) glViewport(setup.viewport[0], setup.viewport[1], setup.viewport[2], setup.viewport[3]);
      glUseProgram(program.id);
      glUniformMatrix4fv(program.matrix, 1, GL_FALSE, setup.matrix);
      glUniform4f(program.viewport, static_cast<float>(setup.viewport[0]), static_cast<float>(setup.viewport[1]),
                  static_cast<float>(setup.viewport[2]), static_cast<float>(setup.viewport[3]));
      currentSpace = space;
      currentProgram = &program;
    }
    ApplyState(batch->state);
    glBindTexture(GL_TEXTURE_2D, batch->texture);
    glBindSampler(0, batch->sampler);
    auto base = static_cast<uintptr_t>(batch->first * sizeof(TQuad));
    auto at = [base](size_t offset) { return reinterpret_cast<const void*>(base + offset); };
    constexpr GLsizei stride = sizeof(TQuad);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(TQuad, x0)));
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(TQuad, u0)));
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(TQuad, r)));
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(TQuad, z)));
    glVertexAttribPointer(5, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(TQuad, s0)));
    glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(batch->quads.size()));
  }
}

void TQuadBatch::Draw() {
  Prepare();
  Range all{batches_.data(), batches_.data() + batches_.size()};
  Upload({all});
  if (!quads_.empty()) DrawBatches(all);
  drawCalls_ = static_cast<int>(batches_.size());
}

// ---------------------------------------------------------------- the still world

namespace {

uint64_t StateBits(const TDrawState& state) {
  return static_cast<uint64_t>(state.space) | static_cast<uint64_t>(state.blend) << 8 |
         static_cast<uint64_t>(state.depthTest) << 16;
}

// Window pixels a world quad (the part drawn) can touch, with a pixel to
// spare, cut to `clip`; empty when cut away wholly.
template <typename PixelRect>
PixelRect PixelsOf(const TQuad& q, const TSpaceSetup& setup, const PixelRect& clip) {
  const float* m = setup.matrix;
  const int* v = setup.viewport;
  float minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
  for (float s : {q.s0, q.s1})
    for (float t : {q.t0, q.t1}) {
      float x = q.x0 + (q.x1 - q.x0) * s, y = q.y0 + (q.y1 - q.y0) * t;
      float w = m[3] * x + m[7] * y + m[11] * q.z + m[15];
      float cx = (m[0] * x + m[4] * y + m[8] * q.z + m[12]) / w, cy = (m[1] * x + m[5] * y + m[9] * q.z + m[13]) / w;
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
  PixelRect box{cut(std::floor(minX) - 1, clip.x0, clip.x1), cut(std::floor(minY) - 1, clip.y0, clip.y1),
                cut(std::ceil(maxX) + 1, clip.x0, clip.x1), cut(std::ceil(maxY) + 1, clip.y0, clip.y1)};
  if (box.x0 >= box.x1 || box.y0 >= box.y1) box = {clip.x0, clip.y0, clip.x0, clip.y0};
  return box;
}

}  // namespace

bool TQuadBatch::StillQuad::operator==(const StillQuad& other) const {
  return state == other.state && texture == other.texture && sampler == other.sampler &&
         std::memcmp(&quad, &other.quad, sizeof quad) == 0;
}

int TQuadBatch::FollowStillness(const TStillBackground& background) {
  const TSpaceSetup& world = spaces_[static_cast<int>(TSpace::World)];
  const bool sameView = background == lastBackground_ && std::memcmp(&world, &lastSetup_, sizeof world) == 0;
  setupStreak_ = sameView ? std::min(setupStreak_, kStillFrames) + 1 : 1;
  lastSetup_ = world;
  lastBackground_ = background;

  size_t worldEnd = 0;
  while (worldEnd < items_.size() && items_[worldEnd].state.space == TSpace::World) ++worldEnd;
  if (worldEnd > kMaxStillItems) {
    streaks_.clear();
    return -1;
  }
  nextStreaks_.clear();
  still_.assign(worldEnd, 0);
  for (size_t i = 0; i < worldEnd; ++i) {
    const Item& item = items_[i];
    const TQuad quad = StillQuadOf(item).quad;
    uint64_t words[sizeof quad / 8];
    std::memcpy(words, &quad, sizeof quad);
    uint64_t fingerprint = Mix(Mix(0, item.texture | static_cast<uint64_t>(item.sampler) << 32), StateBits(item.state));
    for (uint64_t word : words) fingerprint = Mix(fingerprint, word);
    uint32_t streak = 1;
    auto seen = std::lower_bound(streaks_.begin(), streaks_.end(), std::pair<uint64_t, uint32_t>(fingerprint, 0));
    if (seen != streaks_.end() && seen->first == fingerprint) streak = std::min(seen->second, kStillFrames) + 1;
    nextStreaks_.emplace_back(fingerprint, streak);
    still_[i] = streak >= kStillFrames;
  }
  std::sort(nextStreaks_.begin(), nextStreaks_.end());
  nextStreaks_.erase(std::unique(nextStreaks_.begin(), nextStreaks_.end(),
                                 [](const auto& a, const auto& b) { return a.first == b.first; }),
                     nextStreaks_.end());
  streaks_.swap(nextStreaks_);

  // Two parts need a ranked world ahead of everything else, and nothing
  // after it that reads the depth buffer.
  if (!ranked_ || setupStreak_ < kStillFrames) return -1;
  for (size_t i = worldEnd; i < items_.size(); ++i)
    if (items_[i].state.space == TSpace::World || items_[i].state.depthTest) return -1;
  return static_cast<int>(worldEnd);
}

bool TQuadBatch::StillFramebuffer(int width, int height) {
  if (stillRefused_) return false;
  if (stillFramebuffer_ && width == stillWidth_ && height == stillHeight_) return true;
  if (!stillFramebuffer_) {
    glGenFramebuffers(1, &stillFramebuffer_);
    glGenRenderbuffers(1, &stillColour_);
  }
  glBindRenderbuffer(GL_RENDERBUFFER, stillColour_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  GLint bound = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  glBindFramebuffer(GL_FRAMEBUFFER, stillFramebuffer_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, stillColour_);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
  stillWidth_ = width;
  stillHeight_ = height;
  keptValid_ = false;
  stillRefused_ = !complete;
  return complete;
}

void TQuadBatch::PrepareKeepingStill(int width, int height) {
  if (width <= 0 || height <= 0 || !StillFramebuffer(width, height)) return;
  GLint target = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &target);
  glDisable(GL_SCISSOR_TEST);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(target));
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, stillFramebuffer_);
  glBlitFramebuffer(0, 0, 1, 1, 0, 0, 1, 1, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, stillFramebuffer_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(target));
  glBlitFramebuffer(0, 0, 1, 1, 0, 0, 1, 1, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
}

TQuadBatch::StillQuad TQuadBatch::StillQuadOf(const Item& item) {
  StillQuad still{item.state, item.texture, item.sampler, item.quad};
  still.quad.z = item.z;
  return still;
}

bool TQuadBatch::KeptPictureHolds(size_t worldEnd, const TStillBackground& background) const {
  // It holds while the same still quads, in the same order, are shown
  // through the same camera onto the same background.
  const TSpaceSetup& world = spaces_[static_cast<int>(TSpace::World)];
  if (!keptValid_ || !(background == keptBackground_) || std::memcmp(&world, &keptSetup_, sizeof world) != 0)
    return false;
  size_t k = 0;
  for (size_t i = 0; i < worldEnd; ++i) {
    if (!still_[i] || items_[i].rank == kClipped) continue;
    if (k == kept_.size() || !(kept_[k++] == StillQuadOf(items_[i]))) return false;
  }
  return k == kept_.size();
}

void TQuadBatch::NewKeptPicture(size_t worldEnd, const TStillBackground& background) {
  kept_.clear();
  pick_.clear();
  for (size_t i = 0; i < worldEnd; ++i) {
    if (!still_[i] || items_[i].rank == kClipped) continue;
    kept_.push_back(StillQuadOf(items_[i]));
    pick_.push_back(static_cast<uint32_t>(i));
  }
  SortByRank(pick_);
  GroupRanked(pick_, stillBatches_);
  keptSetup_ = spaces_[static_cast<int>(TSpace::World)];
  keptBackground_ = background;
}

void TQuadBatch::ScheduleMovingBoxes(size_t worldEnd) {
  // Every quad reaching into each moving rectangle, nearest first.
  boxBatches_.clear();
  boxEnds_.clear();
  for (const PixelBox& box : moving_) {
    pick_.clear();
    for (size_t i = 0; i < worldEnd; ++i) {
      const PixelBox& b = itemBoxes_[i];
      if (items_[i].rank != kClipped && b.x0 < box.x1 && box.x0 < b.x1 && b.y0 < box.y1 && box.y0 < b.y1)
        pick_.push_back(static_cast<uint32_t>(i));
    }
    SortByRank(pick_);
    GroupRanked(pick_, boxBatches_);
    boxEnds_.push_back(boxBatches_.size());
  }
}

bool TQuadBatch::DrawKeepingStill(const TStillBackground& background) {
  Prepare();
  stillUse_ = TStillUse::Whole;
  movingBoxes_ = 0;
  const int followed = FollowStillness(background);
  if (followed < 0 || background.width <= 0 || background.height <= 0) return false;
  const size_t worldEnd = static_cast<size_t>(followed);
  const TSpaceSetup& world = spaces_[static_cast<int>(TSpace::World)];
  const int* v = world.viewport;
  const PixelBox clip{std::max(v[0], 0), std::max(v[1], 0), std::min(v[0] + v[2], background.width),
                      std::min(v[1] + v[3], background.height)};
  if (clip.x0 >= clip.x1 || clip.y0 >= clip.y1) return false;

  // Where each quad that is drawn lies; the moving ones are drawn again.
  itemBoxes_.resize(worldEnd);
  moving_.clear();
  long movingArea = 0;
  size_t stillCount = 0;
  for (size_t i = 0; i < worldEnd; ++i) {
    if (items_[i].rank == kClipped) continue;
    const PixelBox box = itemBoxes_[i] = PixelsOf(items_[i].quad, world, clip);
    if (still_[i]) {
      ++stillCount;
    } else if (box.x1 > box.x0) {
      moving_.push_back(box);
      movingArea += static_cast<long>(box.x1 - box.x0) * (box.y1 - box.y0);
    }
  }
  if (stillCount == 0 || moving_.size() > kMaxMovingBoxes ||
      movingArea * 2 > static_cast<long>(background.width) * background.height)
    return false;
  if (!StillFramebuffer(background.width, background.height)) return false;

  const bool same = KeptPictureHolds(worldEnd, background);
  stillBatches_.clear();
  if (!same) NewKeptPicture(worldEnd, background);
  ScheduleMovingBoxes(worldEnd);
  Batch* rest = batches_.data();
  Batch* const end = batches_.data() + batches_.size();
  while (rest != end && rest->state.space == TSpace::World) ++rest;
  Range stillRange{stillBatches_.data(), stillBatches_.data() + stillBatches_.size()};
  Range boxRange{boxBatches_.data(), boxBatches_.data() + boxBatches_.size()};
  Range restRange{rest, end};
  Upload({stillRange, boxRange, restRange});

  GLint target = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &target);
  glDisable(GL_SCISSOR_TEST);
  glClearColor(background.colour[0], background.colour[1], background.colour[2], background.colour[3]);
  glClearDepth(1.0);
  const int w = background.width, h = background.height;
  if (!same) {
    // Drawn where the frame goes, then copied: drawing into a framebuffer of
    // another format would make the software renderer build its drawing
    // programs anew for it, tens of milliseconds in one frame.
    glViewport(0, 0, w, h);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    DrawBatches(stillRange);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(target));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, stillFramebuffer_);
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    keptValid_ = true;
  } else {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, stillFramebuffer_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(target));
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));

  glEnable(GL_SCISSOR_TEST);
  size_t first = 0;
  for (size_t b = 0; b < moving_.size(); ++b) {
    const PixelBox& box = moving_[b];
    glScissor(box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    DrawBatches({boxBatches_.data() + first, boxBatches_.data() + boxEnds_[b]});
    first = boxEnds_[b];
  }
  glDisable(GL_SCISSOR_TEST);
  DrawBatches(restRange);
  stillUse_ = same ? TStillUse::Kept : TStillUse::Made;
  drawCalls_ = static_cast<int>(stillBatches_.size() + boxBatches_.size() + static_cast<size_t>(end - rest));
  movingBoxes_ = static_cast<int>(moving_.size());
  return true;
}

}  // namespace platform
