// showreel: a small demo in five screens, one press of the space key apart.
//   0  a boar, with the start music
//   1  our logo and a warning text, with the warning music
//   2  a 3D scene: the figure under the camera's line of sight lights up and
//      the triangle that line meets is drawn
//   3  a plain screen on which the speech voice talks
//   4  a skull, with a thunderstorm
// Escape (or closing the window) ends it; F4 oinks on any screen.
#include <irrlicht.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "MyEventReceiver.h"
#include "model_check.h"
#include "platform/bass.h"
#include "platform/window_system.h"
#include "speech.h"

using namespace irr;

// The screen on show; only the space key changes it, by one, and above 4
// nothing is drawn any more.
int screen = 0;

namespace {

const core::dimension2d<u32> kWindowSize(725, 683);

// Scene node ID bits: the pick ray only sees pickable nodes, and a picked
// node that is highlightable is drawn unlit.
constexpr s32 kIdIsPickable = 1;
constexpr s32 kIdIsHighlightable = 2;

const wchar_t* const kPrompt = L"Press <SPACE> key to Continue or <Escape> for Exit";

const wchar_t* const kWarningText =
    L"ВНИМАНИЕ!!! "
    L"Автор не несёт ответственности за головокружение, потерю сознания, морскую болезнь, "
    L"беременность или эпилептический припадок, вызванный реакцией на вспышки света, "
    L"спецэфекты или сочетанием цветов.  "
    L"Если у вас или ваших детей/домашних питомцев появились следующие симптомы: "
    L"головокружение, проблемы со зрением, мышечные или глазные спазмы, обмороки, "
    L"дезориентация, нарушение координации движений или судороги, "
    L"немедленно прекратите игру и вызовите врача. "
    L"Основано на реальных событиях, все имена вымышлены и совпадения случайны :)";

const wchar_t* const kPhrase =
    L"<pitch middle = '-200'/> <rate absspeed='-15'/> NU-CHeE Muzikki POGgNAaLi";

// Frames come no faster than this, for drivers that ignore the vertical
// sync request (Mesa's software renderer draws 1000+ frames a second).
constexpr auto kShortestFrame = std::chrono::milliseconds(8);

// Both figures are needed by the 3D screen: a missing or damaged one ends
// the demo with a line that names the file instead of a crash or a hang
// further on. The engine reads the very bytes that were checked.
scene::IAnimatedMesh* loadModel(IrrlichtDevice* device, const char* file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "showreel: cannot load the model \"%s\"\n", file);
    return nullptr;
  }
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (const std::string why = checkModel(file, bytes); !why.empty()) {
    std::fprintf(stderr, "showreel: cannot load the model \"%s\": %s\n", file, why.c_str());
    return nullptr;
  }
  io::IReadFile* memoryFile = device->getFileSystem()->createMemoryReadFile(
      bytes.data(), static_cast<s32>(bytes.size()), file, false);
  scene::IAnimatedMesh* mesh = device->getSceneManager()->getMesh(memoryFile);
  memoryFile->drop();
  if (!mesh) std::fprintf(stderr, "showreel: cannot load the model \"%s\"\n", file);
  return mesh;
}

void addTriangleSelector(scene::ISceneManager* smgr, scene::IAnimatedMeshSceneNode* node) {
  scene::ITriangleSelector* selector = smgr->createTriangleSelector(node);
  node->setTriangleSelector(selector);
  selector->drop();
}

// The prompt: centred between left and right, its top at `top`, pulsing
// from blue to near white with the last time sample.
void drawPrompt(gui::IGUIFont* font, s32 left, s32 top, s32 right, u32 timeSample) {
  const u32 m = timeSample % 255;
  font->draw(kPrompt, core::rect<s32>(left, top, right, kWindowSize.Height),
             video::SColor(255, m, m, 255), true, false, nullptr);
}

// Waits until the shortest frame has passed since the last one.
void paceFrame() {
  static auto lastFrame = std::chrono::steady_clock::now();
  std::this_thread::sleep_until(lastFrame + kShortestFrame);
  lastFrame = std::chrono::steady_clock::now();
}

void endFrame(IrrlichtDevice* device, video::IVideoDriver* driver) {
  driver->endScene();
  device->yield();
  paceFrame();
}

int shutDown(IrrlichtDevice* device, int exitCode) {
  device->drop();
  releaseVoice();
  BASS_Free();
  return exitCode;
}

}  // namespace

int main() {
  // ---- start-up
  MyEventReceiver receiver;
  createVoice();  // without a voice the demo simply stays silent
  if (!BASS_Init(-1, 44100, 0, nullptr, nullptr)) return 1;

  HSTREAM streamStart = BASS_StreamCreateFile(FALSE, "start.ogg", 0, 0, 0);
  HSTREAM streamWarning = BASS_StreamCreateFile(FALSE, "warning.ogg", 0, 0, 0);
  HSTREAM streamMenu = BASS_StreamCreateFile(FALSE, "menu.ogg", 0, 0, 0);
  HSTREAM streamThunderstorm = BASS_StreamCreateFile(FALSE, "thunderstorm.ogg", 0, 0, 0);
  HSTREAM streamOink = BASS_StreamCreateFile(FALSE, "oink.ogg", 0, 0, 0);

  prepareWindowSystem();
  IrrlichtDevice* device =
      createDevice(video::EDT_OPENGL, kWindowSize, 16, false, false, true, &receiver);
  if (!device) return 1;

  video::IVideoDriver* driver = device->getVideoDriver();
  scene::ISceneManager* smgr = device->getSceneManager();
  gui::IGUIEnvironment* guienv = device->getGUIEnvironment();
  scene::ISceneCollisionManager* collMan = smgr->getSceneCollisionManager();

  device->setWindowCaption(L"Showreel");
  gui::IGUIFont* builtInFont = guienv->getBuiltInFont();
  guienv->getSkin()->setFont(guienv->getFont("calc16.xml"), gui::EGDF_DEFAULT);

  gui::IGUIStaticText* warning = guienv->addStaticText(
      kWarningText, core::rect<s32>(90, 200, 725, 500), true, true, nullptr, -1, false);
  warning->setOverrideColor(video::SColor(255, 255, 130, 0));

  video::ITexture* boar = driver->getTexture("vorizavu.PNG");
  driver->makeColorKeyTexture(boar, core::position2d<s32>(1, 1), false);
  video::ITexture* logo = driver->getTexture("irrLogo1.jpg");
  video::ITexture* contest = driver->getTexture("contest2.tga");
  video::ITexture* skull = driver->getTexture("skull1.PNG");

  device->getCursorControl()->setVisible(true);

  scene::IBillboardSceneNode* bill = smgr->addBillboardSceneNode(
      nullptr, core::dimension2d<f32>(10, 10), core::vector3df(0, 0, 0), -1,
      video::SColor(255, 255, 255, 255), video::SColor(255, 255, 255, 255));
  bill->setMaterialType(video::EMT_TRANSPARENT_ADD_COLOR);
  bill->setMaterialTexture(0, driver->getTexture("particle.tga"));
  bill->setMaterialFlag(video::EMF_LIGHTING, false);
  bill->setMaterialFlag(video::EMF_ZBUFFER, false);
  bill->setSize(core::dimension2d<f32>(20, 20));
  bill->setID(0);

  scene::IAnimatedMesh* ninjaMesh = loadModel(device, "ninja.b3d");
  if (!ninjaMesh) return shutDown(device, 1);
  scene::IAnimatedMeshSceneNode* ninja = smgr->addAnimatedMeshSceneNode(
      ninjaMesh, nullptr, kIdIsPickable | kIdIsHighlightable, core::vector3df(0, 0, 0),
      core::vector3df(0, 0, 0), core::vector3df(1, 1, 1), false);
  ninja->setScale(core::vector3df(10, 10, 10));
  ninja->setPosition(core::vector3df(-70, -66, -60));
  ninja->setRotation(core::vector3df(0, 90, 0));
  ninja->setAnimationSpeed(10.f);
  ninja->getMaterial(0).NormalizeNormals = true;
  addTriangleSelector(smgr, ninja);

  video::SMaterial material;
  material.setTexture(0, nullptr);
  material.Lighting = false;

  scene::ILightSceneNode* light = smgr->addLightSceneNode(
      nullptr, core::vector3df(-60, 100, 400), video::SColorf(1.0f, 1.0f, 1.0f, 1.0f), 600.0f, -1);
  light->setID(0);

  scene::ISceneNode* highlightedSceneNode = nullptr;
  material.Wireframe = true;

  scene::IAnimatedMesh* sydneyMesh = loadModel(device, "sydney.md2");
  if (!sydneyMesh) return shutDown(device, 1);
  scene::IAnimatedMeshSceneNode* sydney = smgr->addAnimatedMeshSceneNode(
      sydneyMesh, nullptr, kIdIsPickable | kIdIsHighlightable, core::vector3df(0, 0, 0),
      core::vector3df(0, 0, 0), core::vector3df(1, 1, 1), false);
  sydney->setScale(core::vector3df(10, 10, 10));
  sydney->setPosition(core::vector3df(0, -66, 0));
  sydney->setRotation(core::vector3df(0, 90, 0));
  sydney->getMaterial(0).NormalizeNormals = true;
  sydney->setMD2Animation(scene::EMAT_STAND);
  sydney->setAnimationSpeed(20.f);
  material.setTexture(0, driver->getTexture("sydney.bmp"));
  material.Lighting = true;
  material.NormalizeNormals = true;
  sydney->getMaterial(0) = material;
  addTriangleSelector(smgr, sydney);

  scene::ICameraSceneNode* camera =
      smgr->addCameraSceneNodeFPS(nullptr, 100.0f, 0.3f, 0, nullptr, 0, true, 3.f, false, true);
  camera->setPosition(core::vector3df(33, 30, -23));
  camera->setTarget(core::vector3df(0, 5, 0));

  ITimer* timer = device->getTimer();
  u32 timeSample = 0;

  // ---- main loop, one frame per pass
  while (device->run()) {
    if (receiver.IsKeyHeld(KEY_ESCAPE)) device->closeDevice();
    if (receiver.IsKeyHeld(KEY_SPACE)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
      ++screen;
    }
    if (receiver.IsKeyHeld(KEY_F4)) BASS_ChannelPlay(streamOink, FALSE);

    core::line3d<f32> ray;
    ray.start = camera->getPosition();
    ray.end = ray.start + (camera->getTarget() - ray.start).normalize() * 1000.0f;
    core::vector3df intersection;
    core::triangle3df hitTriangle;
    scene::ISceneNode* selectedSceneNode = collMan->getSceneNodeAndCollisionPointFromRay(
        ray, intersection, hitTriangle, kIdIsPickable, nullptr, false);

    switch (screen) {
      case 0:
        timeSample = timer->getTime();
        driver->beginScene(true, true, video::SColor(0, 0, 0, 0));
        BASS_ChannelPlay(streamStart, FALSE);
        driver->draw2DImage(boar, core::position2d<s32>(0, 0));
        drawPrompt(builtInFont, 16, 630, 700, timeSample);
        endFrame(device, driver);
        break;

      case 1:
        BASS_ChannelStop(streamStart);
        timeSample = timer->getTime();
        driver->beginScene(true, true, video::SColor(0, 0, 0, 0));
        BASS_ChannelPlay(streamWarning, FALSE);
        driver->draw2DImage(logo, core::position2d<s32>(120, 0));
        drawPrompt(builtInFont, 0, 635, 700, timeSample);
        guienv->drawAll();
        endFrame(device, driver);
        break;

      case 2:
        BASS_ChannelStop(streamWarning);
        BASS_ChannelPlay(streamMenu, FALSE);
        driver->beginScene(true, true, video::SColor(0, 112, 25, 103));
        driver->draw2DImage(contest, core::position2d<s32>(10, 10));
        drawPrompt(builtInFont, 16, 650, 700, timeSample);
        if (highlightedSceneNode) {
          highlightedSceneNode->setMaterialFlag(video::EMF_LIGHTING, true);
          highlightedSceneNode = nullptr;
        }
        if (selectedSceneNode) {
          bill->setPosition(intersection);
          driver->setTransform(video::ETS_WORLD, core::matrix4(core::matrix4::EM4CONST_IDENTITY));
          driver->setMaterial(material);
          driver->draw3DTriangle(hitTriangle, video::SColor(0, 255, 0, 0));
          if ((selectedSceneNode->getID() & kIdIsHighlightable) == kIdIsHighlightable) {
            highlightedSceneNode = selectedSceneNode;
            highlightedSceneNode->setMaterialFlag(video::EMF_LIGHTING, false);
          }
        }
        smgr->drawAll();
        endFrame(device, driver);
        break;

      case 3:
        BASS_ChannelStop(streamMenu);
        if (voiceReady == 1) speakText(kPhrase);
        driver->beginScene(true, true, video::SColor(0, 250, 130, 0));
        drawPrompt(builtInFont, 16, 630, 700, timeSample);
        endFrame(device, driver);
        break;

      case 4:
        pauseVoice();
        timeSample = timer->getTime();
        BASS_ChannelPlay(streamThunderstorm, FALSE);
        driver->beginScene(true, true, video::SColor(255, 100, 100, 100));
        driver->draw2DImage(skull, core::position2d<s32>(20, 20));
        endFrame(device, driver);
        break;

      default:  // past the last screen: nothing is drawn, but the loop
                // keeps the pace of the screens instead of spinning
        device->yield();
        paceFrame();
        break;
    }
  }

  // ---- shutdown
  return shutDown(device, 0);
}
