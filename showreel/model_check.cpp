#include "model_check.h"

#include <strings.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// Little-endian fields, whatever the machine.
int64_t readInt32(std::string_view bytes, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
  return static_cast<int32_t>(v);
}

uint32_t readUint16(std::string_view bytes, size_t at) {
  return static_cast<unsigned char>(bytes[at]) | (static_cast<unsigned char>(bytes[at + 1]) << 8);
}

float readFloat(std::string_view bytes, size_t at) {
  const uint32_t v = static_cast<uint32_t>(readInt32(bytes, at));
  float f;
  std::memcpy(&f, &v, sizeof f);
  return f;
}

// Whether the `count` floats from `at` are all finite numbers: a NaN or an
// infinity in a position, a weight or a texture scale goes on into the
// renderers' coordinates.
bool finiteFloats(std::string_view bytes, size_t at, size_t count) {
  for (size_t i = 0; i < count; ++i)
    if (!std::isfinite(readFloat(bytes, at + 4 * i))) return false;
  return true;
}

// ---------------------------------------------------------------- B3D

// Where a chunk stands: in the file itself, in a NODE or in a MESH. Which
// chunks the engine reads depends on it (the table of rules below); any
// other chunk is skipped by its size, whatever its tag, so only those are
// checked inside.
enum B3dParent : unsigned { kInFile = 1, kInNode = 2, kInMesh = 4 };

// The engine's limits: vertex layouts it refuses (a refused file leaves the
// loader's tables filled for the next file), the 16 bits in which a mesh
// buffer numbers its vertices and a weight its mesh buffer, and nesting
// deep enough to run its recursive reader out of stack.
constexpr int64_t kB3dMaxTexCoordSets = 2, kB3dMaxTexCoordSize = 3, kB3dMaxMeshVertices = 65536,
                  kB3dMaxMeshBuffers = 65535, kB3dMaxBrushTextures = 8;
constexpr int kB3dMaxDepth = 64;

// The file is walked as the engine walks it, keeping what later chunks
// refer to by number.
struct B3dReader {
  std::string_view bytes;
  int depth = 0;
  // Textures and brushes read so far; whether a brush has been read (the
  // engine's brushes point into its texture list, which a later TEXS chunk
  // moves); the vertices of the last MESH read (weights are numbered from
  // its first vertex, whichever node they are in); mesh buffers made.
  int64_t textures = 0, brushes = 0, meshVertices = 0, meshBuffers = 0;

  // A chunk the engine reads: its tag, where it reads it (B3dParent bits),
  // and the check of its contents [at, end).
  struct ChunkRule {
    const char* tag;
    unsigned parents;
    std::string (B3dReader::*check)(size_t at, size_t end);
  };
  static const ChunkRule kChunkRules[];

  // -1 (none) or a number below `count`.
  static bool validReference(int64_t id, int64_t count) {
    return id == -1 || (id >= 0 && id < count);
  }

  // Size in bytes of a zero-terminated string at `at` (terminator
  // included), or -1 when it does not end before `end`: the engine reads a
  // name up to its terminator whatever the chunk's size says.
  int64_t stringSize(size_t at, size_t end) const {
    for (size_t i = at; i < end; ++i)
      if (bytes[i] == '\0') return static_cast<int64_t>(i - at + 1);
    return -1;
  }

  // Reads the header of the chunk at `at` within [at, end): its tag and the
  // end of its contents.
  std::string header(size_t at, size_t end, std::string& tag, size_t& contentEnd) const {
    if (end - at < 8) return "a chunk header is cut off at byte " + std::to_string(at);
    tag.assign(bytes.substr(at, 4));
    const int64_t length = readInt32(bytes, at + 4);
    if (length < 0 || static_cast<uint64_t>(length) > end - at - 8)
      return "chunk \"" + printable(tag) + "\" at byte " + std::to_string(at) + " claims " +
             std::to_string(length) + " bytes, more than its parent holds";
    contentEnd = at + 8 + static_cast<size_t>(length);
    return {};
  }

  static std::string printable(const std::string& tag) {
    std::string out;
    for (char c : tag) out += (c >= 32 && c < 127) ? c : '?';
    return out;
  }

  // The rule for a chunk tagged `tag` inside `parent`; null when the engine
  // skips it there.
  static const ChunkRule* ruleFor(B3dParent parent, const std::string& tag);

  // Child chunks fill [at, end) exactly; those the engine reads in this
  // parent are checked by their rules.
  std::string children(size_t at, size_t end, B3dParent parent) {
    if (++depth > kB3dMaxDepth) return "chunks nested too deep";
    while (at < end) {
      std::string tag;
      size_t contentEnd = 0;
      if (std::string why = header(at, end, tag, contentEnd); !why.empty()) return why;
      if (const ChunkRule* rule = ruleFor(parent, tag))
        if (std::string why = (this->*rule->check)(at + 8, contentEnd); !why.empty()) return why;
      at = contentEnd;
    }
    --depth;
    return {};
  }

  // Name, position (3 floats), scale (3), rotation (4); then children.
  std::string node(size_t at, size_t end) {
    const int64_t name = stringSize(at, end);
    if (name < 0 || static_cast<size_t>(name) + 40 > end - at) return "a NODE chunk is cut off";
    if (!finiteFloats(bytes, at + static_cast<size_t>(name), 10))
      return "a NODE chunk has a number that is not finite";
    return children(at + static_cast<size_t>(name) + 40, end, kInNode);
  }

  // Brush number, then VRTS and TRIS chunks.
  std::string mesh(size_t at, size_t end) {
    if (end - at < 4) return "a MESH chunk is cut off";
    if (!validReference(readInt32(bytes, at), brushes))
      return "a MESH chunk names a brush that is not there";
    meshVertices = 0;
    return children(at + 4, end, kInMesh);
  }

  std::string vertices(size_t at, size_t end) {
    const size_t size = end - at;
    if (size < 12) return "a VRTS chunk is cut off";
    const int64_t flags = readInt32(bytes, at), sets = readInt32(bytes, at + 4),
                  setSize = readInt32(bytes, at + 8);
    if (sets < 0 || sets > kB3dMaxTexCoordSets || setSize < 0 || setSize > kB3dMaxTexCoordSize ||
        (flags & ~3) != 0)
      return "a VRTS chunk has an unknown vertex layout";
    // Position, then a normal and a colour if flagged, then the texture
    // coordinates.
    const size_t floats =
        3 + ((flags & 1) ? 3 : 0) + ((flags & 2) ? 4 : 0) + static_cast<size_t>(sets * setSize);
    if ((size - 12) % (4 * floats) != 0) return "a VRTS chunk is cut off";
    if (!finiteFloats(bytes, at + 12, (size - 12) / 4))
      return "a VRTS chunk has a number that is not finite";
    meshVertices += static_cast<int64_t>((size - 12) / (4 * floats));
    if (meshVertices > kB3dMaxMeshVertices) return "a MESH chunk has more than 65536 vertices";
    return {};
  }

  std::string triangles(size_t at, size_t end) {
    const size_t size = end - at;
    if (size < 4 || (size - 4) % 12 != 0) return "a TRIS chunk is cut off";
    if (!validReference(readInt32(bytes, at), brushes))
      return "a TRIS chunk names a brush that is not there";
    if (++meshBuffers > kB3dMaxMeshBuffers) return "more than 65535 TRIS chunks";
    for (size_t i = at + 4; i < end; i += 4) {
      const int64_t id = readInt32(bytes, i);
      if (id < 0 || id >= meshVertices) return "a TRIS chunk names a vertex that is not there";
    }
    return {};
  }

  // Flags, frame count, frames a second.
  std::string animation(size_t at, size_t end) {
    if (end - at != 12) return "an ANIM chunk has the wrong size";
    return finiteFloats(bytes, at + 8, 1) ? std::string()
                                          : "an ANIM chunk has a number that is not finite";
  }

  // Weights: a vertex of the last MESH read and a strength.
  std::string bone(size_t at, size_t end) {
    if ((end - at) % 8 != 0) return "a BONE chunk is cut off";
    for (size_t i = at; i < end; i += 8) {
      const int64_t id = readInt32(bytes, i);
      if (id < 0 || id >= meshVertices) return "a BONE chunk names a vertex that is not there";
      if (!finiteFloats(bytes, i + 4, 1)) return "a BONE chunk has a weight that is not finite";
    }
    return {};
  }

  // Flags (1 position, 2 scale, 4 rotation), then keys of a frame number
  // and the flagged values.
  std::string keys(size_t at, size_t end) {
    const size_t size = end - at;
    if (size < 4) return "a KEYS chunk is cut off";
    const int64_t flags = readInt32(bytes, at);
    if ((flags & ~7) != 0) return "a KEYS chunk has unknown flags";
    const size_t floats = ((flags & 1) ? 3 : 0) + ((flags & 2) ? 3 : 0) + ((flags & 4) ? 4 : 0);
    const size_t key = 4 + 4 * floats;
    if ((size - 4) % key != 0) return "a KEYS chunk is cut off";
    int64_t lastFrame = 0;
    for (size_t i = at + 4; i < end; i += key) {
      // Frames count from 1 and rise, as the engine's animation takes
      // them: it interpolates between neighbouring keys.
      const int64_t frame = readInt32(bytes, i);
      if (frame < 1) return "a KEYS chunk has a frame number below 1";
      if (frame <= lastFrame) return "a KEYS chunk has frames out of order";
      lastFrame = frame;
      if (!finiteFloats(bytes, i + 4, floats))
        return "a KEYS chunk has a number that is not finite";
    }
    return {};
  }

  // Entries of a file name, flags, blend and five numbers.
  std::string textureList(size_t at, size_t end) {
    if (brushes > 0) return "a TEXS chunk comes after a BRUS chunk";
    while (at < end) {
      const int64_t name = stringSize(at, end);
      if (name < 0 || static_cast<size_t>(name) + 28 > end - at) return "a TEXS chunk is cut off";
      if (!finiteFloats(bytes, at + static_cast<size_t>(name) + 8, 5))
        return "a TEXS chunk has a number that is not finite";
      at += static_cast<size_t>(name) + 28;
      ++textures;
    }
    return {};
  }

  // Textures a brush, then brushes of a name, colour (4 floats), shininess,
  // blend, effects and that many texture numbers.
  std::string brushList(size_t at, size_t end) {
    if (end - at < 4) return "a BRUS chunk is cut off";
    const int64_t perBrush = readInt32(bytes, at);
    if (perBrush < 0 || perBrush > kB3dMaxBrushTextures)
      return "a BRUS chunk has more than 8 textures a brush";
    at += 4;
    while (at < end) {
      const int64_t name = stringSize(at, end);
      const size_t rest = 28 + 4 * static_cast<size_t>(perBrush);
      if (name < 0 || static_cast<size_t>(name) + rest > end - at) return "a BRUS chunk is cut off";
      const size_t fields = at + static_cast<size_t>(name);
      if (!finiteFloats(bytes, fields, 5)) return "a BRUS chunk has a number that is not finite";
      for (int64_t t = 0; t < perBrush; ++t)
        if (!validReference(readInt32(bytes, fields + 28 + 4 * static_cast<size_t>(t)), textures))
          return "a BRUS chunk names a texture that is not there";
      at += static_cast<size_t>(name) + rest;
      ++brushes;
    }
    return {};
  }
};

// The file holds TEXS, BRUS and NODE; a NODE holds NODE, MESH, BONE, KEYS
// and ANIM; a MESH holds VRTS and TRIS.
const B3dReader::ChunkRule B3dReader::kChunkRules[] = {
    {"TEXS", kInFile, &B3dReader::textureList},    {"BRUS", kInFile, &B3dReader::brushList},
    {"NODE", kInFile | kInNode, &B3dReader::node}, {"MESH", kInNode, &B3dReader::mesh},
    {"BONE", kInNode, &B3dReader::bone},           {"KEYS", kInNode, &B3dReader::keys},
    {"ANIM", kInNode, &B3dReader::animation},      {"VRTS", kInMesh, &B3dReader::vertices},
    {"TRIS", kInMesh, &B3dReader::triangles},
};

const B3dReader::ChunkRule* B3dReader::ruleFor(B3dParent parent, const std::string& tag) {
  for (const ChunkRule& rule : kChunkRules)
    if ((rule.parents & parent) && tag == rule.tag) return &rule;
  return nullptr;
}

// ---------------------------------------------------------------- MD2

constexpr size_t kMd2HeaderSize = 68;
// The engine's own limits for MD2 files: it reads a frame into a buffer of
// kMd2MaxFrameSize bytes, and its table of normals has kMd2Normals entries.
constexpr int64_t kMd2MaxVertices = 2048, kMd2MaxTriangles = 4096, kMd2MaxFrames = 512,
                  kMd2MaxTexCoords = 2048, kMd2MaxSkins = 32,
                  kMd2MaxFrameSize = kMd2MaxVertices * 4 + 128, kMd2Normals = 162;
constexpr size_t kMd2SkinName = 64;

// The GL command list, which the engine does not read, must still be what
// it says: strips and fans of (s, t, vertex) ending with a zero word.
std::string checkMd2GlCommands(std::string_view bytes, size_t at, int64_t words, int64_t vertices) {
  if (words == 0) return {};
  int64_t word = 0;
  while (word < words) {
    const int64_t count = readInt32(bytes, at + 4 * static_cast<size_t>(word++));
    if (count == 0) return word == words ? std::string() : "MD2 GL commands go on after their end";
    const int64_t points = count < 0 ? -count : count;
    if (points > (words - word) / 3) return "an MD2 GL command is cut off";
    for (int64_t p = 0; p < points; ++p, word += 3) {
      const size_t point = at + 4 * static_cast<size_t>(word);
      if (!finiteFloats(bytes, point, 2))
        return "an MD2 GL command has a number that is not finite";
      const int64_t vertex = readInt32(bytes, point + 8);
      if (vertex < 0 || vertex >= vertices)
        return "an MD2 GL command names a vertex that is not there";
    }
  }
  return "MD2 GL commands have no end";
}

}  // namespace

std::string checkB3d(std::string_view bytes) {
  B3dReader reader{bytes};
  std::string tag;
  size_t end = 0;
  if (std::string why = reader.header(0, bytes.size(), tag, end); !why.empty()) return why;
  if (tag != "BB3D") return "not a B3D file";
  if (end - 8 < 4) return "the B3D header is cut off";
  return reader.children(12, end, kInFile);
}

std::string checkMd2(std::string_view bytes) {
  if (bytes.size() < kMd2HeaderSize) return "the MD2 header is cut off";
  if (bytes.substr(0, 4) != "IDP2" || readInt32(bytes, 4) != 8)
    return "not an MD2 file of version 8";
  const int64_t skinWidth = readInt32(bytes, 8), skinHeight = readInt32(bytes, 12),
                frameSize = readInt32(bytes, 16), skins = readInt32(bytes, 20),
                vertices = readInt32(bytes, 24), texCoords = readInt32(bytes, 28),
                triangles = readInt32(bytes, 32), glCommands = readInt32(bytes, 36),
                frames = readInt32(bytes, 40);
  const int64_t skinsAt = readInt32(bytes, 44), texCoordsAt = readInt32(bytes, 48),
                trianglesAt = readInt32(bytes, 52), framesAt = readInt32(bytes, 56),
                glCommandsAt = readInt32(bytes, 60), endAt = readInt32(bytes, 64);
  // Texture points are divided by the skin's size; the engine reads at
  // least one vertex, triangle and frame (a file without them leaves its
  // tables empty and is read out of them).
  if (skinWidth < 1 || skinHeight < 1) return "the MD2 skin size is not positive";
  if (skins < 0 || skins > kMd2MaxSkins || vertices < 1 || vertices > kMd2MaxVertices ||
      texCoords < 1 || texCoords > kMd2MaxTexCoords || triangles < 1 ||
      triangles > kMd2MaxTriangles || glCommands < 0 || frames < 1 || frames > kMd2MaxFrames)
    return "an MD2 count is out of range";
  // A frame: scale and translation (6 floats), a 16-byte name, 4 bytes a vertex.
  if (frameSize < 40 + 4 * vertices) return "MD2 frames are smaller than their vertices";
  if (frameSize > kMd2MaxFrameSize) return "MD2 frames are larger than the engine reads";
  const int64_t size = static_cast<int64_t>(bytes.size());
  struct Table {
    int64_t at, bytes;
  };
  for (const Table& t : {Table{skinsAt, skins * static_cast<int64_t>(kMd2SkinName)},
                         Table{texCoordsAt, texCoords * 4}, Table{trianglesAt, triangles * 12},
                         Table{framesAt, frames * frameSize}, Table{glCommandsAt, glCommands * 4}})
    if (t.at < static_cast<int64_t>(kMd2HeaderSize) || t.at > size || t.bytes > size - t.at)
      return "an MD2 table lies outside the file";
  if (endAt > size || endAt < 0) return "the MD2 file is cut off";
  for (int64_t i = 0; i < skins; ++i) {
    const std::string_view name = bytes.substr(static_cast<size_t>(skinsAt + i * 64), kMd2SkinName);
    if (name.find('\0') == std::string_view::npos) return "an MD2 skin name has no end";
  }
  for (int64_t i = 0; i < triangles; ++i) {
    const size_t at = static_cast<size_t>(trianglesAt + i * 12);
    for (int j = 0; j < 3; ++j) {
      if (readUint16(bytes, at + 2 * j) >= vertices)
        return "an MD2 triangle names a vertex that is not there";
      if (readUint16(bytes, at + 6 + 2 * j) >= texCoords)
        return "an MD2 triangle names a texture point that is not there";
    }
  }
  for (int64_t f = 0; f < frames; ++f) {
    const size_t at = static_cast<size_t>(framesAt + f * frameSize);
    if (!finiteFloats(bytes, at, 6)) return "an MD2 frame has a number that is not finite";
    // Each vertex: x, y, z bytes and the number of its normal.
    for (int64_t v = 0; v < vertices; ++v)
      if (static_cast<unsigned char>(bytes[at + 40 + 4 * static_cast<size_t>(v) + 3]) >=
          kMd2Normals)
        return "an MD2 vertex names a normal that is not there";
  }
  return checkMd2GlCommands(bytes, static_cast<size_t>(glCommandsAt), glCommands, vertices);
}

std::string checkModel(std::string_view fileName, std::string_view bytes) {
  const size_t dot = fileName.rfind('.');
  const std::string extension(dot == std::string_view::npos ? std::string_view()
                                                            : fileName.substr(dot + 1));
  if (strcasecmp(extension.c_str(), "b3d") == 0) return checkB3d(bytes);
  if (strcasecmp(extension.c_str(), "md2") == 0) return checkMd2(bytes);
  return {};
}
