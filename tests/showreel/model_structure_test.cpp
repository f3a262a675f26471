// The model checks rule by rule, on small files built here: each refused
// file shows one fault that the engine's loaders would follow (a weight or
// triangle naming a vertex never read, a table the engine indexes past its
// end, a number it cannot use), and the reason given names it. The accepted
// files, near misses included, load in the engine.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <irrlicht.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "case_names.h"
#include "model_check.h"

namespace {

using testing::HasSubstr;

// Planted in floats to trip the checks for numbers that are not finite.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Little-endian: Int(1) is 01 00 00 00 and Int(-1) is FF FF FF FF.
std::string Int(int32_t value) {
  std::string out(4, '\0');
  const uint32_t v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  return out;
}

std::string Short(uint16_t value) {
  // Low byte first: Short(8) is 08 00 and Short(65535) is FF FF.
  return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}

std::string Float(float value) {
  int32_t bits;
  // The float's raw bits go through Int, so floats share the integers' byte order.
  std::memcpy(&bits, &value, sizeof bits);
  return Int(bits);
}

std::string Floats(std::initializer_list<float> values) {
  std::string out;
  for (float v : values) out += Float(v);
  return out;
}

// The trailing zero ends the name; the "without its end" cases leave it out.
std::string Name(const std::string& name) { return name + std::string(1, '\0'); }

// ---------------------------------------------------------------- B3D

std::string Chunk(const std::string& tag, const std::string& body) {
  // The size counts only the body, not the 8-byte tag and size: Chunk("XTRA", "junk") is 12 bytes
  // that say 4. Nesting is done by putting whole chunks inside a body.
  return tag + Int(static_cast<int32_t>(body.size())) + body;
}

// The outer BB3D chunk starts with the version word 1, so the first chunk inside begins at byte
// 12.
std::string B3dFile(const std::string& body) { return Chunk("BB3D", Int(1) + body); }

// Position, scale and rotation (w first); then the children.
std::string Node(const std::string& name, const std::string& children,
                 std::initializer_list<float> transform = {0, 0, 0, 1, 1, 1, 1, 0, 0, 0}) {
  // The ten floats follow the name directly, and child chunks follow them in the same body.
  return Chunk("NODE", Name(name) + Floats(transform) + children);
}

std::string Mesh(int32_t brush, const std::string& children) {
  // A brush of -1 passes with no BRUS chunk present, which the cases use for meshes without a
  // brush.
  return Chunk("MESH", Int(brush) + children);
}

// `count` vertices of a position and one set of (u, v), or the given
// layout with every number `value`.
std::string Vrts(int count, int32_t flags = 0, int32_t sets = 1, int32_t setSize = 2,
                 float value = 0.5f) {
  // Floats per vertex: 3, plus 3 if flag 1, plus 4 if flag 2, plus sets × setSize. Vrts(3, 3, 2,
  // 3) gives 3 + 3 + 4 + 6 = 16 floats per vertex, 48 in all.
  const int floats = 3 + ((flags & 1) ? 3 : 0) + ((flags & 2) ? 4 : 0) + sets * setSize;
  std::string body = Int(flags) + Int(sets) + Int(setSize);
  // The body holds no vertex count, so the count can only be derived from the chunk size.
  for (int i = 0; i < count * floats; ++i) body += Float(value);
  return Chunk("VRTS", body);
}

std::string Tris(int32_t brush, std::initializer_list<int32_t> vertices) {
  std::string body = Int(brush);
  // Indices go in as given, with no count: Tris(-1, {0, 1}) leaves a triangle cut short.
  for (int32_t v : vertices) body += Int(v);
  return Chunk("TRIS", body);
}

std::string Bone(std::initializer_list<std::pair<int32_t, float>> weights) {
  std::string body;
  // Each weight is eight bytes, a vertex index then a strength; an empty list gives an empty BONE.
  for (const auto& [vertex, strength] : weights) body += Int(vertex) + Float(strength);
  return Chunk("BONE", body);
}

// Position keys at these frames (flags 1), or keys of other flags with
// every number `value`.
std::string Keys(std::initializer_list<int32_t> frames, int32_t flags = 1, float value = 0.25f) {
  // Floats per key: 3 for flag 1, 3 for flag 2 and 4 for flag 4. Flags 7 give 10 floats, and flags
  // 0 give none, so such a key is only its frame number.
  const int floats = ((flags & 1) ? 3 : 0) + ((flags & 2) ? 3 : 0) + ((flags & 4) ? 4 : 0);
  std::string body = Int(flags);
  for (int32_t frame : frames) {
    body += Int(frame);
    for (int i = 0; i < floats; ++i) body += Float(value);
  }
  return Chunk("KEYS", body);
}

// The body is exactly 12 bytes, two integers and the rate; the wrong-size case adds a fourth word.
std::string Anim(float fps) { return Chunk("ANIM", Int(0) + Int(20) + Float(fps)); }

std::string Texs(std::initializer_list<std::string> names, float scale = 1) {
  std::string body;
  for (const std::string& name : names)
    body += Name(name) + Int(1) + Int(2) + Floats({0, 0, scale, scale, 0});
  return Chunk("TEXS", body);
}

std::string Brus(std::initializer_list<std::vector<int32_t>> brushes, int32_t perBrush = 1,
                 float alpha = 1) {
  // The per-brush texture count is written once and not taken from the lists, so cases can set it
  // to 9 or -1 on its own.
  std::string body = Int(perBrush);
  for (const std::vector<int32_t>& textures : brushes) {
    // Each brush: its name, five floats with alpha fourth, two integers, then its texture indices.
    body += Name("brush") + Floats({1, 1, 1, alpha, 0}) + Int(1) + Int(0);
    for (int32_t t : textures) body += Int(t);
  }
  return Chunk("BRUS", body);
}

// A figure of one triangle with a texture and a brush, a bone weighting its
// first vertex and two position keys: the shape of the demo's ninja.
std::string MeshOf3() { return Mesh(0, Vrts(3) + Tris(0, {0, 1, 2})); }

// The default bone weights vertex 0 fully and has position keys at frames 1 and 2; cases pass
// their own bone node to vary one part.
std::string Figure(const std::string& bone = Node("bone", Bone({{0, 1.f}}) + Keys({1, 2}))) {
  // Texs comes before Brus, and Brus before the root node, because the checks refuse a texture or
  // brush named before it appears.
  return B3dFile(Texs({"skin.png"}) + Brus({{0}}) + Node("root", MeshOf3() + Anim(10) + bone));
}

std::string Nested(int depth) {
  // Depth counts the wrappers around the leaf: Nested(40) is 41 NODE chunks and Nested(70) is 71;
  // the cases accept the first and refuse the second.
  std::string node = Node("leaf", "");
  for (int i = 0; i < depth; ++i) node = Node("n", node);
  return node;
}

// ---------------------------------------------------------------- MD2

// One triangle, three vertices, texture points and frames; `damage` then
// changes the bytes (header fields are at 4 bytes each from 0).
struct Md2Shape {
  int32_t frames = 2;
  // Zero bytes added after each frame's vertices, counted in the header's frame size.
  int32_t extraFrameBytes = 0;
  // Count 3, three points of three words each (two read as floats, then vertex index 0, 1 or 2),
  // and a 0 that ends the list. The cases vary each part: {1, 0, 0, 3, 0} names vertex 3, and {0,
  // 0} goes on past the end.
  std::vector<int32_t> glCommands = {3, 0, 0, 0, 0, 0, 1, 0, 0, 2, 0};
  // The normal index written into every vertex; 161 passes and 162 is refused.
  uint8_t normal = 5;
  float scale = 1;
  // Padded to 64 bytes with zeros, so a 64-character name leaves no zero to end it.
  std::string skin = "skin.pcx";
};

// Takes a captureless lambda, which converts to this function pointer, and returns the default
// shape with that change made.
Md2Shape Shape(void (*change)(Md2Shape&)) {
  Md2Shape shape;
  change(shape);
  return shape;
}

std::string Md2File(const Md2Shape& shape = {}) {
  const int32_t vertices = 3;
  std::string skin = shape.skin;
  skin.resize(64, '\0');
  // Three texture points of two shorts each, 12 bytes.
  const std::string st = Short(0) + Short(0) + Short(8) + Short(0) + Short(0) + Short(8);
  // One triangle: three vertex indices, then three texture-point indices.
  const std::string tris = Short(0) + Short(1) + Short(2) + Short(0) + Short(1) + Short(2);
  // 40 bytes of frame head, then 4 per vertex: 52 by default.
  const int32_t frameSize = 40 + 4 * vertices + shape.extraFrameBytes;
  std::string frames;
  for (int f = 0; f < shape.frames; ++f) {
    std::string frame = Floats({shape.scale, shape.scale, shape.scale, 0, 0, 0}) +
                        Name("stand0" + std::to_string(f + 1));
    // Six floats take 24 bytes, and the name goes into the remaining 16.
    frame.resize(40, '\0');
    for (int v = 0; v < vertices; ++v)
      frame += std::string{static_cast<char>(v), 0, static_cast<char>(v),
                           static_cast<char>(shape.normal)};
    // Pads with the extra bytes, as zeros.
    frame.resize(static_cast<size_t>(frameSize), '\0');
    frames += frame;
  }
  std::string gl;
  for (int32_t word : shape.glCommands) gl += Int(word);
  // With the defaults: skins at 68, texture points at 132, the triangle at 144, two 52-byte frames
  // at 156, 44 bytes of GL words at 260, and the end at 304.
  const int32_t skinsAt = 68, stAt = skinsAt + 64, trisAt = stAt + static_cast<int32_t>(st.size()),
                framesAt = trisAt + static_cast<int32_t>(tris.size()),
                glAt = framesAt + static_cast<int32_t>(frames.size()),
                endAt = glAt + static_cast<int32_t>(gl.size());
  // Seventeen 4-byte words, the 68 bytes before the skin: magic, version 8, skin 8 × 8, frame
  // size, one skin, 3 vertices, 3 texture points, 1 triangle, the GL word count, the frame count,
  // then the six offsets.
  std::string header = "IDP2" + Int(8) + Int(8) + Int(8) + Int(frameSize) + Int(1) + Int(vertices) +
                       Int(3) + Int(1) + Int(static_cast<int32_t>(shape.glCommands.size())) +
                       Int(shape.frames) + Int(skinsAt) + Int(stAt) + Int(trisAt) + Int(framesAt) +
                       Int(glAt) + Int(endAt);
  return header + skin + st + tris + frames + gl;
}

// Header fields by number: 2 skin width, 3 skin height, 4 frame size,
// 5 skins, 6 vertices, 7 texture points, 8 triangles, 9 GL words, 10 frames,
// 11.. offsets of skins, texture points, triangles, frames, GL, end.
std::string Md2With(int field, int32_t value, const Md2Shape& shape = {}) {
  std::string bytes = Md2File(shape);
  // Field n sits at byte 4n, so field 0 is the magic. Md2With(5, 4) asks for 4 × 64 skin bytes
  // from 68, ending at 324, past the file's 304.
  bytes.replace(static_cast<size_t>(4 * field), 4, Int(value));
  return bytes;
}

// The header, one skin name and the 12 bytes of texture points: the triangle table starts at 144.
constexpr size_t kMd2Triangles = 68 + 64 + 12;

std::string Md2Triangle(std::initializer_list<uint16_t> indices) {
  std::string bytes = Md2File();
  std::string triangle;
  for (uint16_t i : indices) triangle += Short(i);
  // Six shorts keep the file's length. The first three are vertex indices and the last three
  // texture-point indices, so {0, 1, 3, ...} names a fourth vertex of three.
  bytes.replace(kMd2Triangles, 12, triangle);
  return bytes;
}

// ---------------------------------------------------------------- cases

struct RuleCase {
  const char* what;
  const char* file;  // its name picks the check
  std::string bytes;
  // Empty when the file must pass (and load in the engine); otherwise a
  // part of the reason given.
  const char* refusal;
};

// gtest prints parameters with this, so failure messages show the case's what text.
void PrintTo(const RuleCase& c, std::ostream* out) { *out << c.what; }

const std::vector<RuleCase>& Cases() {
  // Built once on the first call and kept. For the child case, MESH holds 4 bytes of brush and a
  // VRTS of 8 + 12 + 3 × 20 bytes, 84 in all, so writing 85 claims one byte more than its parent
  // has. Vertex indices count from the start of their own mesh: after meshes of 6 and 3 vertices,
  // vertex 3 in the second is missing, and a weight counts from the last mesh read.
  static const std::vector<RuleCase> cases = {
      // B3D: files that pass.
      {"b3d figure", "f.b3d", Figure(), ""},
      {"b3d unknown chunks skipped where they stand", "f.b3d",
       B3dFile(Chunk("XTRA", "junk") + Texs({"skin.png"}) + Brus({{0}}) +
               Node("root", Chunk("XTRA", "junk") +
                                Mesh(0, Chunk("XTRA", "junk") + Vrts(3) + Tris(0, {0, 1, 2})) +
                                Node("bone", Bone({{2, 1.f}}))) +
               Chunk("BONE", Int(99) + Float(1))),
       ""},
      {"b3d chunks the engine skips in this place are not read", "f.b3d",
       B3dFile(Node("root", Mesh(-1, Vrts(3) + Tris(-1, {0, 1, 2}) + Chunk("BONE", "junk")) +
                                Chunk("VRTS", "junk") + Chunk("TEXS", "junk")) +
               Chunk("KEYS", Int(1) + Int(0))),
       ""},
      {"b3d weight numbered from the last mesh read", "f.b3d",
       B3dFile(Node("root", Mesh(-1, Vrts(5) + Tris(-1, {0, 1, 4})) +
                                Node("second", Mesh(-1, Vrts(3) + Tris(-1, {0, 1, 2}))) +
                                Node("bone", Bone({{2, 0.5f}, {0, 0.f}})))),
       ""},
      {"b3d keys of every kind, and none", "f.b3d",
       Figure(Node("bone", Bone({}) + Keys({1, 5, 9}, 7) + Keys({3}, 0))), ""},
      {"b3d two texture coordinate sets and colours", "f.b3d",
       B3dFile(Node("root", Mesh(-1, Vrts(3, 3, 2, 3) + Tris(-1, {2, 1, 0})))), ""},
      {"b3d brush without textures", "f.b3d", B3dFile(Brus({{}}, 0) + Node("root", MeshOf3())), ""},

      // B3D: chunk sizes and nesting.
      {"b3d file longer than its chunk says", "f.b3d", Figure() + "x", ""},
      {"b3d file shorter than its chunk says", "f.b3d", Figure().substr(0, Figure().size() - 1),
       "more than its parent holds"},
      {"b3d child longer than its parent", "f.b3d",
       B3dFile(Node("root",
                    Chunk("MESH", Int(-1) + Vrts(3)).replace(4, 4, Int(4 + 8 + 12 + 3 * 20 + 1)))),
       "more than its parent holds"},
      {"b3d chunk of negative size", "f.b3d", B3dFile(Chunk("NODE", "").replace(4, 4, Int(-8))),
       "more than its parent holds"},
      {"b3d chunk header cut off", "f.b3d", B3dFile(Texs({"skin.png"}) + "NODE"),
       "header is cut off"},
      {"b3d nodes nested 70 deep", "f.b3d", B3dFile(Nested(70)), "nested too deep"},
      {"b3d nodes nested 40 deep", "f.b3d", B3dFile(Nested(40)), ""},
      {"b3d node name without its end", "f.b3d", B3dFile(Chunk("NODE", "root")),
       "NODE chunk is cut off"},
      {"b3d node without its transform", "f.b3d",
       B3dFile(Chunk("NODE", Name("root") + Floats({0, 0, 0}))), "NODE chunk is cut off"},
      {"b3d node scale not a number", "f.b3d",
       B3dFile(Node("root", "", {0, 0, 0, kNaN, 1, 1, 1, 0, 0, 0})),
       "NODE chunk has a number that is not finite"},

      // B3D: MESH, VRTS, TRIS.
      {"b3d mesh cut off", "f.b3d", B3dFile(Node("root", Chunk("MESH", "ab"))),
       "MESH chunk is cut off"},
      {"b3d mesh naming a missing brush", "f.b3d", B3dFile(Node("root", Mesh(1, Vrts(3)))),
       "names a brush"},
      {"b3d mesh naming a brush that comes later", "f.b3d",
       B3dFile(Node("root", MeshOf3()) + Brus({{-1}})), "names a brush"},
      {"b3d vertices with 3 texture sets", "f.b3d",
       B3dFile(Node("root", Mesh(-1, Vrts(3, 0, 3, 2)))), "unknown vertex layout"},
      {"b3d vertices with texture sets of 4", "f.b3d",
       B3dFile(Node("root", Mesh(-1, Vrts(3, 0, 1, 4)))), "unknown vertex layout"},
      {"b3d vertices with negative texture sets", "f.b3d",
       B3dFile(Node("root", Mesh(-1, Vrts(3, 0, -1, 3)))), "unknown vertex layout"},
      {"b3d vertices with unknown flags", "f.b3d", B3dFile(Node("root", Mesh(-1, Vrts(3, 4)))),
       "unknown vertex layout"},
      {"b3d vertices cut off", "f.b3d",
       B3dFile(Node("root", Mesh(-1, Chunk("VRTS", Int(0) + Int(0) + Int(0) + Floats({1, 2}))))),
       "VRTS chunk is cut off"},
      {"b3d vertex position infinite", "f.b3d",
       B3dFile(Node("root", Mesh(-1, Vrts(3, 0, 1, 2, kInfinity)))),
       "VRTS chunk has a number that is not finite"},
      {"b3d mesh of 65537 vertices", "f.b3d", B3dFile(Node("root", Mesh(-1, Vrts(65537, 0, 0, 0)))),
       "more than 65536"},
      {"b3d triangles before their vertices", "f.b3d",
       B3dFile(Node("root", Mesh(-1, Tris(-1, {0, 1, 2}) + Vrts(3)))), "TRIS chunk names a vertex"},
      {"b3d triangle naming a vertex of another mesh", "f.b3d",
       B3dFile(Node("root", Mesh(-1, Vrts(6)) + Mesh(-1, Vrts(3) + Tris(-1, {0, 1, 3})))),
       "TRIS chunk names a vertex"},
      {"b3d triangle naming a negative vertex", "f.b3d",
       B3dFile(Node("root", Mesh(-1, Vrts(3) + Tris(-1, {0, -1, 2})))),
       "TRIS chunk names a vertex"},
      {"b3d triangles cut off", "f.b3d",
       B3dFile(Node("root", Mesh(-1, Vrts(3) + Tris(-1, {0, 1})))), "TRIS chunk is cut off"},
      {"b3d triangles naming a missing brush", "f.b3d",
       B3dFile(Node("root", Mesh(-1, Vrts(3) + Tris(0, {0, 1, 2})))), "TRIS chunk names a brush"},

      // B3D: BONE. Weights that crashed the engine name vertices it never
      // read: before any mesh, or after vertices it skipped (as in the
      // reproducer kept below).
      {"b3d weight before any mesh", "f.b3d",
       B3dFile(Node("root", Node("bone", Bone({{0, 1.f}})) + MeshOf3())),
       "BONE chunk names a vertex"},
      {"b3d weight after vertices outside a mesh", "f.b3d",
       B3dFile(Node("root", Chunk("MESX", Int(-1)) + Vrts(3) + Tris(-1, {0, 1, 2}) +
                                Node("bone", Bone({{0, 1.f}})))),
       "BONE chunk names a vertex"},
      {"b3d weight after a mesh outside a node", "f.b3d",
       B3dFile(Mesh(-1, Vrts(3)) + Node("root", Node("bone", Bone({{0, 1.f}})))),
       "BONE chunk names a vertex"},
      {"b3d weight naming a vertex of an earlier mesh", "f.b3d",
       B3dFile(
           Node("root", Mesh(-1, Vrts(5)) + Mesh(-1, Vrts(3)) + Node("bone", Bone({{3, 1.f}})))),
       "BONE chunk names a vertex"},
      {"b3d weight naming a negative vertex", "f.b3d", Figure(Node("bone", Bone({{-1, 1.f}}))),
       "BONE chunk names a vertex"},
      {"b3d weight cut off", "f.b3d",
       Figure(Node("bone", Chunk("BONE", Int(0) + Float(1) + Int(1)))), "BONE chunk is cut off"},
      {"b3d weight not a number", "f.b3d", Figure(Node("bone", Bone({{0, 1.f}, {1, kNaN}}))),
       "BONE chunk has a weight that is not finite"},

      // B3D: KEYS and ANIM.
      {"b3d keys with unknown flags", "f.b3d", Figure(Node("bone", Keys({1}, 8))),
       "KEYS chunk has unknown flags"},
      {"b3d keys with negative flags", "f.b3d", Figure(Node("bone", Keys({1}, -1))),
       "KEYS chunk has unknown flags"},
      {"b3d keys at frame 0", "f.b3d", Figure(Node("bone", Keys({0, 1}))), "frame number below 1"},
      {"b3d keys out of order", "f.b3d", Figure(Node("bone", Keys({1, 3, 2}))),
       "frames out of order"},
      {"b3d keys at one frame twice", "f.b3d", Figure(Node("bone", Keys({1, 1}))),
       "frames out of order"},
      {"b3d keys cut off", "f.b3d",
       Figure(Node("bone", Chunk("KEYS", Int(1) + Int(1) + Floats({0, 0})))),
       "KEYS chunk is cut off"},
      {"b3d keys without flags", "f.b3d", Figure(Node("bone", Chunk("KEYS", "ab"))),
       "KEYS chunk is cut off"},
      {"b3d rotation key infinite", "f.b3d", Figure(Node("bone", Keys({1, 2}, 4, kInfinity))),
       "KEYS chunk has a number that is not finite"},
      {"b3d animation of the wrong size", "f.b3d",
       Figure(Node("bone", Chunk("ANIM", Int(0) + Int(1) + Float(10) + Int(0)))),
       "ANIM chunk has the wrong size"},
      {"b3d animation speed not a number", "f.b3d", Figure(Node("bone", Anim(kNaN))),
       "ANIM chunk has a number"},

      // B3D: TEXS and BRUS.
      {"b3d texture after a brush", "f.b3d",
       B3dFile(Texs({"a.png"}) + Brus({{0}}) + Texs({"b.png"}) + Node("root", MeshOf3())),
       "TEXS chunk comes after a BRUS"},
      {"b3d texture name without its end", "f.b3d", B3dFile(Chunk("TEXS", "skin.png")),
       "TEXS chunk is cut off"},
      {"b3d texture cut off", "f.b3d",
       B3dFile(Chunk("TEXS", Name("skin.png") + Int(1) + Int(2) + Floats({0, 0, 1}))),
       "TEXS chunk is cut off"},
      {"b3d texture scale not a number", "f.b3d", B3dFile(Texs({"skin.png"}, kNaN)),
       "TEXS chunk has a number"},
      {"b3d brush naming a missing texture", "f.b3d", B3dFile(Texs({"skin.png"}) + Brus({{1}})),
       "BRUS chunk names a texture"},
      {"b3d brush naming a texture that comes later", "f.b3d",
       B3dFile(Brus({{0}}) + Texs({"skin.png"})), "BRUS chunk names a texture"},
      {"b3d brush of 9 textures", "f.b3d", B3dFile(Brus({{-1, -1, -1, -1, -1, -1, -1, -1, -1}}, 9)),
       "more than 8 textures"},
      {"b3d brush of negative textures", "f.b3d", B3dFile(Brus({{}}, -1)), "more than 8 textures"},
      {"b3d brush cut off", "f.b3d",
       B3dFile(Chunk("BRUS", Int(1) + Name("brush") + Floats({1, 1, 1, 1}))),
       "BRUS chunk is cut off"},
      {"b3d brush without its texture count", "f.b3d", B3dFile(Chunk("BRUS", "ab")),
       "BRUS chunk is cut off"},
      {"b3d brush colour infinite", "f.b3d", B3dFile(Brus({{}}, 0, kInfinity)),
       "BRUS chunk has a number"},

      // MD2: files that pass.
      {"md2 figure", "f.md2", Md2File(), ""},
      {"md2 without gl commands", "f.md2", Md2File(Shape([](Md2Shape& s) { s.glCommands = {}; })),
       ""},
      {"md2 frames larger than their vertices", "f.md2",
       Md2File(Shape([](Md2Shape& s) { s.extraFrameBytes = 100; })), ""},
      {"md2 last normal", "f.md2", Md2File(Shape([](Md2Shape& s) { s.normal = 161; })), ""},

      // MD2: header counts and offsets.
      {"md2 of version 7", "f.md2", Md2With(1, 7), "not an MD2 file of version 8"},
      {"md2 header cut off", "f.md2", Md2File().substr(0, 67), "header is cut off"},
      {"md2 skin width 0", "f.md2", Md2With(2, 0), "skin size is not positive"},
      {"md2 skin height negative", "f.md2", Md2With(3, -8), "skin size is not positive"},
      {"md2 frames smaller than their vertices", "f.md2", Md2With(4, 51),
       "smaller than their vertices"},
      {"md2 frames larger than the engine reads", "f.md2", Md2File(Shape([](Md2Shape& s) {
         s.frames = 1;
         // One frame of 52 + 8320 − 52 + 4 = 8324 bytes, four more than 8320.
         s.extraFrameBytes = 8320 - 52 + 4;
       })),
       "larger than the engine reads"},
      {"md2 of 33 skins", "f.md2", Md2With(5, 33), "count is out of range"},
      {"md2 without vertices", "f.md2", Md2With(6, 0), "count is out of range"},
      {"md2 of 2049 vertices", "f.md2", Md2With(6, 2049), "count is out of range"},
      {"md2 without texture points", "f.md2", Md2With(7, 0), "count is out of range"},
      {"md2 without triangles", "f.md2", Md2With(8, 0), "count is out of range"},
      {"md2 of 4097 triangles", "f.md2", Md2With(8, 4097), "count is out of range"},
      {"md2 negative gl command count", "f.md2", Md2With(9, -1), "count is out of range"},
      {"md2 without frames", "f.md2", Md2With(10, 0), "count is out of range"},
      {"md2 of 513 frames", "f.md2", Md2With(10, 513), "count is out of range"},
      {"md2 skins past the end", "f.md2", Md2With(5, 4), "table lies outside the file"},
      {"md2 texture points in the header", "f.md2", Md2With(12, 60), "table lies outside the file"},
      {"md2 triangles at a negative offset", "f.md2", Md2With(13, -100),
       "table lies outside the file"},
      {"md2 frames past the end", "f.md2", Md2With(10, 3), "table lies outside the file"},
      {"md2 gl commands past the end", "f.md2", Md2With(9, 12), "table lies outside the file"},
      {"md2 end past the file", "f.md2", Md2With(16, 100000), "file is cut off"},

      // MD2: tables.
      {"md2 skin name without its end", "f.md2",
       Md2File(Shape([](Md2Shape& s) { s.skin = std::string(64, 's'); })), "skin name has no end"},
      {"md2 triangle naming a missing vertex", "f.md2", Md2Triangle({0, 1, 3, 0, 1, 2}),
       "names a vertex"},
      {"md2 triangle naming a missing texture point", "f.md2", Md2Triangle({0, 1, 2, 0, 65535, 2}),
       "names a texture point"},
      {"md2 vertex naming normal 162", "f.md2", Md2File(Shape([](Md2Shape& s) { s.normal = 162; })),
       "names a normal"},
      {"md2 frame scale not a number", "f.md2", Md2File(Shape([](Md2Shape& s) { s.scale = kNaN; })),
       "frame has a number that is not finite"},
      {"md2 gl commands without their end", "f.md2", Md2File(Shape([](Md2Shape& s) {
         // One whole point, but no 0 after it.
         s.glCommands = {1, 0, 0, 0};
       })),
       "have no end"},
      {"md2 gl command cut off", "f.md2", Md2File(Shape([](Md2Shape& s) {
         // A count of -2 still asks for points, and the four words that follow are too few.
         s.glCommands = {-2, 0, 0, 0, 0};
       })),
       "GL command is cut off"},
      {"md2 gl commands after their end", "f.md2", Md2File(Shape([](Md2Shape& s) {
         // The first 0 ends the list, so the second lies past its end.
         s.glCommands = {0, 0};
       })),
       "go on after their end"},
      {"md2 gl command naming a missing vertex", "f.md2", Md2File(Shape([](Md2Shape& s) {
         // One point naming vertex 3 of three (0..2).
         s.glCommands = {1, 0, 0, 3, 0};
       })),
       "GL command names a vertex"},
      {"md2 gl command point not a number", "f.md2", Md2File(Shape([](Md2Shape& s) {
         // Read as a float, the first point word is a quiet NaN.
         s.glCommands = {1, 0x7FC00000, 0, 0, 0};
       })),
       "GL command has a number"},
  };
  return cases;
}

// Loads `bytes` as `name` with the engine on a null device.
bool LoadsInEngine(const std::string& name, std::string bytes) {
  irr::SIrrlichtCreationParameters parameters;
  parameters.DriverType = irr::video::EDT_NULL;
  // Logging off keeps the engine's messages out of the test output.
  parameters.LoggingLevel = irr::ELL_NONE;
  irr::IrrlichtDevice* device = irr::createDeviceEx(parameters);
  // bytes was taken by value, so the memory file reads this function's own copy.
  irr::io::IReadFile* file = device->getFileSystem()->createMemoryReadFile(
      bytes.data(), static_cast<irr::s32>(bytes.size()), name.c_str());
  // A null result means the engine's loader refused the file.
  irr::scene::IAnimatedMesh* mesh = device->getSceneManager()->getMesh(file);
  file->drop();
  // Every frame plays as the demo plays them.
  if (mesh)
    for (irr::u32 frame = 0; frame < mesh->getFrameCount(); ++frame)
      mesh->getMesh(static_cast<irr::s32>(frame));
  // The device is dropped only after every frame has been built from the mesh.
  device->drop();
  // After the device is gone, only whether the pointer is null is used.
  return mesh != nullptr;
}

class ModelRule : public testing::TestWithParam<RuleCase> {};

TEST_P(ModelRule, RefusesWithItsReasonOrLoads) {
  const RuleCase& c = GetParam();
  const std::string why = checkModel(c.file, c.bytes);
  // An empty refusal means the file must pass the check and also load and play in the engine;
  // otherwise the reason need only contain the refusal text.
  if (*c.refusal == '\0') {
    EXPECT_EQ(why, "");
    EXPECT_TRUE(LoadsInEngine(c.file, c.bytes));
  } else {
    EXPECT_THAT(why, HasSubstr(c.refusal));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ModelRule, testing::ValuesIn(Cases()), testsupport::NameFromWhat());

// The file fuzzing found: a weight after vertices the engine skips (its
// MESH chunk's tag is damaged), which crashed the engine's loader.
TEST(ModelCheck, RefusesTheFuzzedBoneReproducer) {
  // The reproducer is read from the source tree, not from the assets.
  std::ifstream in(std::string(SOURCE_DIR) + "/tests/showreel/data/b3d_bone_null.b3d",
                   std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The exact size shows that the file was found and read whole before the check runs.
  ASSERT_EQ(bytes.size(), 409u);
  // Here the whole reason is compared, not just a part of it.
  EXPECT_EQ(checkModel("ninja.b3d", bytes), "a BONE chunk names a vertex that is not there");
}

}  // namespace
