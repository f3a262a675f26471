/*
 * Draws the frame plan's batches with OpenGL as instanced quads. Upload packs the quads of every
 * batch into one vertex buffer and writes each batch's start offset into it. Draw then goes
 * through a range of batches: it switches program and space uniforms only when they change, sets
 * blend and depth state, points the per-instance attributes at the batch's slice and issues one
 * four-vertex strip per batch. Upload must run before Draw in a frame, because Draw reads the
 * offsets Upload wrote. Programs are built per texture mode on first use, all sharing one vertex
 * program.
 */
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

// One instance is one quad: aRect holds two opposite corners and aPart the fractions of that
// rectangle to cover. The flat outputs carry the window position of the first corner and the
// texels per window pixel, so the fragment stage works out UV from gl_FragCoord rather than from
// interpolation.
const char* kVertexShader = R"(layout(location = 0) in vec4 aRect;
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
  // The mode indexes this table directly, so it must be one of these five entries: colour only,
  // texel only, colour under the texel by texel alpha, their product, and colour times the
  // inverted texel.
  static const char* const kColour[] = {
      "vec4 c = vColor;",
      "vec4 c = texture(uTex, Uv());",
      "vec4 t = texture(uTex, Uv()); vec4 c = vec4(mix(vColor.rgb, t.rgb, t.a), vColor.a);",
      "vec4 c = vColor * texture(uTex, Uv());",
      "vec4 t = texture(uTex, Uv()); vec4 c = vec4(vColor.rgb * (vec3(1.0) - t.rgb), vColor.a * "
      "t.a);",
  };
  return std::string(R"(uniform sampler2D uTex;
flat in vec2 vAt;
flat in vec2 vUvAt;
flat in vec2 vUvPerPixel;
flat in vec4 vColor;
flat in float vRef;
out vec4 fragColor;
vec2 Uv() { return vUvAt + (gl_FragCoord.xy - vAt) * vUvPerPixel; }
void main() {
  )") + kColour[mode] +
         R"(
  // The alpha test compares the 8-bit alpha, as fixed-function hardware did.
  if (floor(c.a * 255.0 + 0.5) < vRef) discard;
  fragColor = c;
}
)";
}

void ApplyState(const TDrawState& state) {
  // LEQUAL lets a quad at the same depth as one drawn earlier still pass.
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
    // Additive adds the source scaled by its alpha; Modulate multiplies what is already drawn by
    // the source colour.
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
  // A divisor of 1 makes each TQuad record feed all four vertices of its instance.
  for (GLuint i : {0u, 1u, 2u, 3u, 5u}) {
    glEnableVertexAttribArray(i);
    glVertexAttribDivisor(i, 1);
  }
}

TQuadBatch::~TQuadBatch() {
  glDeleteBuffers(1, &vbo_);
  glDeleteVertexArrays(1, &vao_);
  // Modes never used keep id 0, and deleting program 0 is ignored by GL.
  for (const Program& program : programs_) glDeleteProgram(program.id);
}

const TQuadBatch::Program& TQuadBatch::ProgramFor(int32_t mode) {
  Program& program = programs_[mode];
  if (!program.id) {
    program.id = gl::BuildProgram(kVertexShader, FragmentShader(mode).c_str());
    program.matrix = glGetUniformLocation(program.id, "uMatrix");
    program.viewport = glGetUniformLocation(program.id, "uViewport");
    // Setting the sampler's unit needs the program in use; uTex reads texture unit 0, which Draw
    // activates.
    glUseProgram(program.id);
    glUniform1i(glGetUniformLocation(program.id, "uTex"), 0);
  }
  return program;
}

void TQuadBatch::Upload(std::initializer_list<TBatchRange> ranges) {
  quads_.clear();
  for (const TBatchRange& range : ranges)
    for (TBatch* batch = range.first; batch != range.last; ++batch) {
      // Offsets are in quads and accumulate across all ranges: batches of 3 and 5 quads get first
      // 0 and 3.
      batch->first = quads_.size();
      quads_.insert(quads_.end(), batch->quads.begin(), batch->quads.end());
    }
  if (quads_.empty()) return;
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  size_t bytes = quads_.size() * sizeof(TQuad);
  // The capacity grows to twice the need, so 1000 bytes against a capacity of 600 reserves 2000,
  // and small growth afterwards reallocates nothing.
  if (bytes > capacity_) capacity_ = bytes * 2;
  // Orphan the old storage so the driver need not wait for the last frame.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity_), nullptr, GL_STREAM_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), quads_.data());
}

void TQuadBatch::Draw(TBatchRange range, const TSpaceSetup (&spaces)[3]) {
  if (range.first == range.last) return;
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  int currentSpace = -1;
  const Program* currentProgram = nullptr;
  glActiveTexture(GL_TEXTURE0);
  for (const TBatch* batch = range.first; batch != range.last; ++batch) {
    int space = static_cast<int>(batch->state.space);
    const Program& program = ProgramFor(batch->mode);
    // Uniforms live per program, so they are sent again when either the program or the space
    // changes.
    if (space != currentSpace || &program != currentProgram) {
      const TSpaceSetup& setup = spaces[space];
      if (space != currentSpace)
        glViewport(setup.viewport[0], setup.viewport[1], setup.viewport[2], setup.viewport[3]);
      glUseProgram(program.id);
      glUniformMatrix4fv(program.matrix, 1, GL_FALSE, setup.matrix);
      glUniform4f(program.viewport, static_cast<float>(setup.viewport[0]),
                  static_cast<float>(setup.viewport[1]), static_cast<float>(setup.viewport[2]),
                  static_cast<float>(setup.viewport[3]));
      currentSpace = space;
      currentProgram = &program;
    }
    ApplyState(batch->state);
    glBindTexture(GL_TEXTURE_2D, batch->texture);
    glBindSampler(0, batch->sampler);
    // The attribute pointers start at the batch's first quad, which is how each instanced draw
    // reads only its own slice of the shared buffer.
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

void HoldDrawingTo(const TPixelBox* box) {
  if (box) {
    glEnable(GL_SCISSOR_TEST);
    // The box is in framebuffer pixels with y0 at the bottom, as glScissor takes it.
    glScissor(box->x0, box->y0, box->x1 - box->x0, box->y1 - box->y0);
  } else {
    glDisable(GL_SCISSOR_TEST);
  }
}

void ClearPixels(const float (&colour)[4], bool depth, const TPixelBox* within) {
  HoldDrawingTo(within);
  glClearColor(colour[0], colour[1], colour[2], colour[3]);
  if (depth) {
    // glClear leaves depth untouched while the depth mask is off, so it is turned on first.
    glDepthMask(GL_TRUE);
    glClearDepth(1.0);
  }
  glClear(GL_COLOR_BUFFER_BIT | (depth ? GL_DEPTH_BUFFER_BIT : 0));
}

}  // namespace platform
