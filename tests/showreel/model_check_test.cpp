// The structure checks of the model files: the shipped figures pass and load
// in the engine; cut or lying files are refused before the engine sees them.
#include "model_check.h"

#include <gtest/gtest.h>
#include <irrlicht.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "case_names.h"

namespace {

// A missing asset reads as an empty string, which the size assertions in the first test catch.
std::string ReadAsset(const std::string& name) {
  std::ifstream in(std::string(ASSETS_DIR) + "/" + name, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Little-endian write over four existing bytes: -8 becomes F8 FF FF FF. at + 4 must not pass the
// end.
void PutInt32(std::string& bytes, size_t at, int32_t value) {
  const uint32_t v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

int32_t GetInt32(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  // Builds the value from the last byte down, so bytes 01 00 00 00 read as 1.
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
  return static_cast<int32_t>(v);
}

// Offset of the first chunk with this tag (its header) in a B3D file.
size_t FindChunk(const std::string& bytes, const std::string& tag) { return bytes.find(tag, 12); }

TEST(ModelCheck, ShippedModelsPassAndLoadInTheEngine) {
  const std::string ninja = ReadAsset("ninja.b3d"), sydney = ReadAsset("sydney.md2");
  // These minimums keep the 2000- and 3000-byte cuts in the next test shorter than the files.
  ASSERT_GT(ninja.size(), 2000u);
  ASSERT_GT(sydney.size(), 3000u);
  EXPECT_EQ(checkModel("ninja.b3d", ninja), "");
  EXPECT_EQ(checkModel("sydney.md2", sydney), "");

  irr::IrrlichtDevice* device = irr::createDevice(irr::video::EDT_NULL);
  ASSERT_NE(device, nullptr);
  for (const auto& [name, bytes] :
       {std::pair<std::string, std::string>{"ninja.b3d", ninja}, {"sydney.md2", sydney}}) {
    // The copy lives until the memory file is dropped at the end of each iteration.
    std::string copy = bytes;
    irr::io::IReadFile* file = device->getFileSystem()->createMemoryReadFile(
        copy.data(), static_cast<irr::s32>(copy.size()), name.c_str());
    EXPECT_NE(device->getSceneManager()->getMesh(file), nullptr) << name;
    file->drop();
  }
  device->drop();
}

// Every cut of a file is refused: the engine's B3D loader loops forever on
// one (2,000 bytes of the ninja), its MD2 loader crashes on another (3,000
// bytes of Sydney).
TEST(ModelCheck, EveryCutFileIsRefused) {
  for (const char* name : {"ninja.b3d", "sydney.md2"}) {
    const std::string bytes = ReadAsset(name);
    // Fixed cuts: empty, inside the first chunk header, one byte short of the 12-byte B3D start
    // and of the 68-byte MD2 header, the sizes the engine failed on, and one byte short of the
    // whole file.
    for (size_t size : {size_t{0}, size_t{4}, size_t{11}, size_t{67}, size_t{2000}, size_t{3000},
                        bytes.size() - 1})
      EXPECT_NE(checkModel(name, bytes.substr(0, size)), "") << name << " cut to " << size;
    // Then every 37th prefix; ASSERT stops at the first accepted one instead of reporting
    // hundreds.
    for (size_t size = 1; size < bytes.size(); size += 37)
      ASSERT_NE(checkModel(name, bytes.substr(0, size)), "") << name << " cut to " << size;
  }
}

struct DamageCase {
  const char* what;
  const char* file;
  std::function<void(std::string&)> damage;
};

// Each case damages a fresh copy of one shipped file. MD2 header fields sit at four bytes times
// their number, so 4 is the version, 16 the frame size, 24 the vertex count, 32 the triangle
// count, and 52 and 56 the triangle and frame table offsets.
const DamageCase kDamageCases[] = {
    {"B3D file chunk longer than the file", "ninja.b3d",
     [](std::string& b) { PutInt32(b, 4, GetInt32(b, 4) + 1); }},
    {"B3D chunk of negative length", "ninja.b3d",
     [](std::string& b) { PutInt32(b, FindChunk(b, "NODE") + 4, -8); }},
    {"B3D child chunk longer than its parent", "ninja.b3d",
     [](std::string& b) {
       const size_t vrts = FindChunk(b, "VRTS");
       // Growing VRTS by 1000 bytes makes it overrun the chunk that holds it, while the file's
       // length stays the same.
       PutInt32(b, vrts + 4, GetInt32(b, vrts + 4) + 1000);
     }},
    {"B3D node name without its end", "ninja.b3d",
     [](std::string& b) {
       const size_t node = FindChunk(b, "NODE");
       // The NODE body runs from 8 past its header to node + 8 + its size. Filling all of it with
       // 'x' removes the zero that ends the name.
       const size_t end = node + 8 + static_cast<size_t>(GetInt32(b, node + 4));
       for (size_t i = node + 8; i < end; ++i) b[i] = 'x';
     }},
    {"B3D with another signature", "ninja.b3d", [](std::string& b) { b[0] = 'C'; }},
    // Found by fuzzing: the engine indexes its tables with these unchecked.
    {"B3D triangle naming a missing vertex", "ninja.b3d",
     [](std::string& b) { PutInt32(b, FindChunk(b, "TRIS") + 12, 1000000); }},
    {"B3D triangle naming a missing brush", "ninja.b3d",
     [](std::string& b) { PutInt32(b, FindChunk(b, "TRIS") + 8, 1000); }},
    {"MD2 with another version", "sydney.md2", [](std::string& b) { PutInt32(b, 4, 7); }},
    {"MD2 vertex count beyond the engine limit", "sydney.md2",
     [](std::string& b) { PutInt32(b, 24, 5000); }},
    {"MD2 negative triangle count", "sydney.md2", [](std::string& b) { PutInt32(b, 32, -1); }},
    {"MD2 frame table past the end", "sydney.md2",
     [](std::string& b) { PutInt32(b, 56, static_cast<int32_t>(b.size()) - 10); }},
    {"MD2 triangle table at a negative offset", "sydney.md2",
     [](std::string& b) { PutInt32(b, 52, -100); }},
    {"MD2 frames smaller than their vertices", "sydney.md2",
     [](std::string& b) { PutInt32(b, 16, 40); }},
    {"MD2 triangle naming a missing vertex", "sydney.md2",
     [](std::string& b) {
       const size_t at = static_cast<size_t>(GetInt32(b, 52));
       // The triangle table starts with the first triangle's vertex indices; FF FF makes the first
       // index 65535.
       b[at] = '\xFF';
       b[at + 1] = '\xFF';
     }},
    {"MD2 triangle naming a missing texture point", "sydney.md2",
     [](std::string& b) {
       // Six bytes in, past three 2-byte vertex indices, lies the first texture-point index; FF 7F
       // makes it 32767.
       const size_t at = static_cast<size_t>(GetInt32(b, 52)) + 6;
       b[at] = '\xFF';
       b[at + 1] = '\x7F';
     }},
};

class ModelDamage : public testing::TestWithParam<DamageCase> {};

TEST_P(ModelDamage, IsRefused) {
  const DamageCase& c = GetParam();
  std::string bytes = ReadAsset(c.file);
  // The undamaged file must pass first, so any refusal below comes from the damage alone.
  ASSERT_EQ(checkModel(c.file, bytes), "");
  c.damage(bytes);
  EXPECT_NE(checkModel(c.file, bytes), "") << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, ModelDamage, testing::ValuesIn(kDamageCases),
                         testsupport::NameFromWhat());

// Files of other kinds are the engine's business.
TEST(ModelCheck, OtherKindsPassUnchecked) {
  EXPECT_EQ(checkModel("figure.obj", "junk"), "");
  // The extension is matched without regard to case: these names are still checked, and the junk
  // is refused.
  EXPECT_NE(checkModel("NINJA.B3D", "junk"), "");
  EXPECT_NE(checkModel("Sydney.Md2", "junk"), "");
}

}  // namespace
