// Arbitrary bytes as the demo's model files. The structure checks refuse
// them or accept them; every accepted input is then loaded by the engine's
// own loader on a null device, so that "accepted" means "loads without a
// crash or a hang". The first byte picks the format.
#include <irrlicht.h>

#include <cstddef>
#include <cstdint>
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const char* name = (data[0] & 1) ? "figure.md2" : "figure.b3d";
  std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  if (!checkModel(name, bytes).empty()) return 0;
  irr::IrrlichtDevice* device = Device();
  irr::io::IReadFile* file =
      device->getFileSystem()->createMemoryReadFile(bytes.data(), static_cast<irr::s32>(bytes.size()), name, false);
  irr::scene::ISceneManager* scene = device->getSceneManager();
  if (irr::scene::IAnimatedMesh* mesh = scene->getMesh(file)) scene->getMeshCache()->removeMesh(mesh);
  file->drop();
  return 0;
}
