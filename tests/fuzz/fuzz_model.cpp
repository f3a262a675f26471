// Arbitrary bytes as the demo's model files. The structure checks refuse
// them or accept them; every accepted input is then loaded by the engine's
// own loader on a null device and played at its first, middle and last
// frames, so that "accepted" means "loads and animates without a crash or a
// hang". The engine is not instrumented, so what it built is checked here
// too: an accepted file must load, and every triangle must name a vertex of
// its mesh buffer. The first byte picks the format.
#include <irrlicht.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "model_check.h"

namespace {

irr::IrrlichtDevice* Device() {
  static irr::IrrlichtDevice* device = [] {
    irr::SIrrlichtCreationParameters parameters;
    parameters.DriverType = irr::video::EDT_NULL;
    parameters.LoggingLevel = irr::ELL_NONE;
    return irr::createDeviceEx(parameters);
  }();
  return device;
}

void Fail(const char* what) {
  std::fprintf(stderr, "fuzz_model: %s\n", what);
  std::abort();
}

void CheckBuffers(irr::scene::IMesh* mesh) {
  for (irr::u32 b = 0; b < mesh->getMeshBufferCount(); ++b) {
    const irr::scene::IMeshBuffer* buffer = mesh->getMeshBuffer(b);
    if (buffer->getIndexType() != irr::video::EIT_16BIT) Fail("a mesh buffer with 32-bit indices");
    const irr::u16* indices = buffer->getIndices();
    for (irr::u32 i = 0; i < buffer->getIndexCount(); ++i)
      if (indices[i] >= buffer->getVertexCount())
        Fail("a triangle names a vertex outside its mesh buffer");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const char* name = (data[0] & 1) ? "figure.md2" : "figure.b3d";
  std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  if (!checkModel(name, bytes).empty()) return 0;
  irr::IrrlichtDevice* device = Device();
  irr::io::IReadFile* file = device->getFileSystem()->createMemoryReadFile(
      bytes.data(), static_cast<irr::s32>(bytes.size()), name, false);
  irr::scene::ISceneManager* scene = device->getSceneManager();
  irr::scene::IAnimatedMesh* mesh = scene->getMesh(file);
  file->drop();
  if (!mesh) Fail("an accepted file did not load");
  const irr::s32 frames = static_cast<irr::s32>(mesh->getFrameCount());
  for (irr::s32 frame : {0, frames / 2, frames - 1})
    if (frame >= 0) CheckBuffers(mesh->getMesh(frame));
  scene->getMeshCache()->removeMesh(mesh);
  return 0;
}
