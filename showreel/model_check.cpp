#include "model_check.h"

#include <cstdint>
#include <cstring>
#include <strings.h>

namespace {

// Little-endian 32-bit fields, whatever the machine.
int64_t readInt32(std::string_view bytes, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
  return static_cast<int32_t>(v);
}

uint32_t readUint16(std::string_view bytes, size_t at) {
  return static_cast<unsigned char>(bytes[at]) | (static_cast<unsigned char>(bytes[at + 1]) << 8);
}

// ---------------------------------------------------------------- B3D

// A chunk's contents: an optional fixed part (read by the loader before it
// looks for child chunks), then either child chunks or plain data.
struct B3dReader {
  std::string_view bytes;
  int depth = 0;
  // What later chunks may refer to by number: textures and brushes read so
  // far, the vertices of the whole file and of the mesh being read.
  int64_t textures = 0, brushes = 0, vertices = 0, meshVertices = 0;

  // -1 (none) or a number below `count`.
  static bool validReference(int64_t id, int64_t count) { return id == -1 || (id >= 0 && id < count); }

  // Size in bytes of a zero-terminated string at `at` (terminator
  // included), or -1 when it does not end before `end`.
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
      return "chunk \"" + printable(tag) + "\" at byte " + std::to_string(at) + " claims " + std::to_string(length) +
             " bytes, more than its parent holds";
    contentEnd = at + 8 + static_cast<size_t>(length);
    return {};
  }

  static std::string printable(const std::string& tag) {
    std::string out;
    for (char c : tag) out += (c >= 32 && c < 127) ? c : '?';
    return out;
  }

  // Child chunks fill [at, end) exactly, each checked by its tag.
  std::string children(size_t at, size_t end) {
    if (++depth > 64) return "chunks nested too deep";
    while (at < end) {
      std::string tag;
      size_t contentEnd = 0;
      if (std::string why = header(at, end, tag, contentEnd); !why.empty()) return why;
      if (std::string why = chunk(tag, at + 8, contentEnd); !why.empty()) return why;
      at = contentEnd;
    }
    --depth;
    return {};
  }

  std::string chunk(const std::string& tag, size_t at, size_t end) {
    const size_t size = end - at;
    if (tag == "NODE") {
      // Name, position (3 floats), scale (3), rotation (4); then children.
      const int64_t name = stringSize(at, end);
      if (name < 0 || static_cast<size_t>(name) + 40 > size) return "a NODE chunk is cut off";
      return children(at + static_cast<size_t>(name) + 40, end);
    }
    if (tag == "MESH") {
      // Brush number, then VRTS and TRIS chunks.
      if (size < 4) return "a MESH chunk is cut off";
      if (!validReference(readInt32(bytes, at), brushes)) return "a MESH chunk names a brush that is not there";
      meshVertices = 0;
      return children(at + 4, end);
    }
    if (tag == "VRTS") {
      if (size < 12) return "a VRTS chunk is cut off";
      const int64_t flags = readInt32(bytes, at), sets = readInt32(bytes, at + 4), setSize = readInt32(bytes, at + 8);
      if (sets < 0 || sets > 8 || setSize < 0 || setSize > 4 || (flags & ~3) != 0)
        return "a VRTS chunk has an unknown vertex layout";
      // Position, then a normal and a colour if flagged, then the texture
      // coordinates.
      const size_t vertex = 12 + ((flags & 1) ? 12 : 0) + ((flags & 2) ? 16 : 0) + static_cast<size_t>(sets * setSize) * 4;
      if ((size - 12) % vertex != 0) return "a VRTS chunk is cut off";
      meshVertices += static_cast<int64_t>((size - 12) / vertex);
      vertices += static_cast<int64_t>((size - 12) / vertex);
      return {};
    }
    if (tag == "TRIS") {
      if (size < 4 || (size - 4) % 12 != 0) return "a TRIS chunk is cut off";
      if (!validReference(readInt32(bytes, at), brushes)) return "a TRIS chunk names a brush that is not there";
      for (size_t i = at + 4; i < end; i += 4) {
        const int64_t id = readInt32(bytes, i);
        if (id < 0 || id >= meshVertices) return "a TRIS chunk names a vertex that is not there";
      }
      return {};
    }
    if (tag == "ANIM") return size == 12 ? std::string() : "an ANIM chunk has the wrong size";
    if (tag == "BONE") {
      if (size % 8 != 0) return "a BONE chunk is cut off";
      for (size_t i = at; i < end; i += 8) {
        const int64_t id = readInt32(bytes, i);
        if (id < 0 || id >= vertices) return "a BONE chunk names a vertex that is not there";
      }
      return {};
    }
    if (tag == "KEYS") {
      if (size < 4) return "a KEYS chunk is cut off";
      const int64_t flags = readInt32(bytes, at);
      const size_t key = 4 + ((flags & 1) ? 12 : 0) + ((flags & 2) ? 12 : 0) + ((flags & 4) ? 16 : 0);
      return (size - 4) % key == 0 ? std::string() : "a KEYS chunk is cut off";
    }
    if (tag == "TEXS") {
      // Entries of a file name and seven numbers; the engine reads names up
      // to their terminator whatever the chunk's size says.
      while (at < end) {
        const int64_t name = stringSize(at, end);
        if (name < 0 || static_cast<size_t>(name) + 28 > end - at) return "a TEXS chunk is cut off";
        at += static_cast<size_t>(name) + 28;
        ++textures;
      }
      return {};
    }
    if (tag == "BRUS") {
      if (size < 4) return "a BRUS chunk is cut off";
      const int64_t perBrush = readInt32(bytes, at);
      if (perBrush < 0 || perBrush > 8) return "a BRUS chunk has more than 8 textures a brush";
      at += 4;
      while (at < end) {
        const int64_t name = stringSize(at, end);
        const size_t rest = 28 + 4 * static_cast<size_t>(perBrush);
        if (name < 0 || static_cast<size_t>(name) + rest > end - at) return "a BRUS chunk is cut off";
        for (int64_t t = 0; t < perBrush; ++t)
          if (!validReference(readInt32(bytes, at + static_cast<size_t>(name) + 28 + 4 * static_cast<size_t>(t)), textures))
            return "a BRUS chunk names a texture that is not there";
        at += static_cast<size_t>(name) + rest;
        ++brushes;
      }
      return {};
    }
    return {};  // other chunks are skipped by their size
  }
};

// ---------------------------------------------------------------- MD2

constexpr size_t kMd2HeaderSize = 68;
// The engine's own limits for MD2 files.
constexpr int64_t kMd2MaxVertices = 2048, kMd2MaxTriangles = 4096, kMd2MaxFrames = 512,
                  kMd2MaxTexCoords = 2048, kMd2MaxSkins = 32;

}  // namespace

std::string checkB3d(std::string_view bytes) {
  B3dReader reader{bytes};
  std::string tag;
  size_t end = 0;
  if (std::string why = reader.header(0, bytes.size(), tag, end); !why.empty()) return why;
  if (tag != "BB3D") return "not a B3D file";
  if (end - 8 < 4) return "the B3D header is cut off";
  return reader.children(12, end);
}

std::string checkMd2(std::string_view bytes) {
  if (bytes.size() < kMd2HeaderSize) return "the MD2 header is cut off";
  if (bytes.substr(0, 4) != "IDP2" || readInt32(bytes, 4) != 8) return "not an MD2 file of version 8";
  const int64_t frameSize = readInt32(bytes, 16), skins = readInt32(bytes, 20), vertices = readInt32(bytes, 24),
                texCoords = readInt32(bytes, 28), triangles = readInt32(bytes, 32), glCommands = readInt32(bytes, 36),
                frames = readInt32(bytes, 40);
  const int64_t skinsAt = readInt32(bytes, 44), texCoordsAt = readInt32(bytes, 48), trianglesAt = readInt32(bytes, 52),
                framesAt = readInt32(bytes, 56), glCommandsAt = readInt32(bytes, 60), endAt = readInt32(bytes, 64);
  if (skins < 0 || skins > kMd2MaxSkins || vertices < 0 || vertices > kMd2MaxVertices || texCoords < 0 ||
      texCoords > kMd2MaxTexCoords || triangles < 0 || triangles > kMd2MaxTriangles || glCommands < 0 ||
      frames < 1 || frames > kMd2MaxFrames)
    return "an MD2 count is out of range";
  // A frame: scale and translation (6 floats), a 16-byte name, 4 bytes a vertex.
  if (frameSize < 40 + 4 * vertices) return "MD2 frames are smaller than their vertices";
  const int64_t size = static_cast<int64_t>(bytes.size());
  struct Table {
    int64_t at, bytes;
  };
  for (const Table& t : {Table{skinsAt, skins * 64}, Table{texCoordsAt, texCoords * 4}, Table{trianglesAt, triangles * 12},
                         Table{framesAt, frames * frameSize}, Table{glCommandsAt, glCommands * 4}})
    if (t.at < static_cast<int64_t>(kMd2HeaderSize) || t.at > size || t.bytes > size - t.at)
      return "an MD2 table lies outside the file";
  if (endAt > size || endAt < 0) return "the MD2 file is cut off";
  for (int64_t i = 0; i < triangles; ++i) {
    const size_t at = static_cast<size_t>(trianglesAt + i * 12);
    for (int j = 0; j < 3; ++j) {
      if (readUint16(bytes, at + 2 * j) >= vertices) return "an MD2 triangle names a vertex that is not there";
      if (readUint16(bytes, at + 6 + 2 * j) >= texCoords) return "an MD2 triangle names a texture point that is not there";
    }
  }
  return {};
}

std::string checkModel(std::string_view fileName, std::string_view bytes) {
  const size_t dot = fileName.rfind('.');
  const std::string extension(dot == std::string_view::npos ? std::string_view() : fileName.substr(dot + 1));
  if (strcasecmp(extension.c_str(), "b3d") == 0) return checkB3d(bytes);
  if (strcasecmp(extension.c_str(), "md2") == 0) return checkMd2(bytes);
  return {};
}
