// showreel: a small demo in five screens, one press of the space key apart.
//   0  a boar, with the start music
//   1  our logo and a warning text, with the warning music
//   2  a 3D scene: the figure under the camera's line of sight lights up and
//      the triangle that line meets is drawn
//   3  a plain screen on which the speech voice talks
//   4  a skull, with a thunderstorm
// Escape (or closing the window) ends it; F4 oinks on any screen.
#include <irrlicht.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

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

// The five audio streams: one for each screen that plays music, and the
// oink of F4.
struct Sounds {
  HSTREAM start, warning, menu, thunderstorm, oink;
};

Sounds openSounds() {
  return {BASS_StreamCreateFile(FALSE, "start.ogg", 0, 0, 0),
          BASS_StreamCreateFile(FALSE, "warning.ogg", 0, 0, 0),
          BASS_StreamCreateFile(FALSE, "menu.ogg", 0, 0, 0),
          BASS_StreamCreateFile(FALSE, "thunderstorm.ogg", 0, 0, 0),
          BASS_StreamCreateFile(FALSE, "oink.ogg", 0, 0, 0)};
}

// Everything the screens draw, made once before the first frame, and what
// the screens keep from one frame to the next.
class Showreel {
 public:
  explicit Showreel(IrrlichtDevice* device)
      : device_(device),
        driver_(device->getVideoDriver()),
        smgr_(device->getSceneManager()),
        guienv_(device->getGUIEnvironment()) {}

  // Builds the pictures, texts and the 3D scene; false when a model cannot
  // be loaded (the reason is on standard error).
  bool build() {
    buildPicturesAndTexts();
    return buildScene();
  }

  // Draws one frame of `screenNumber`, starting and stopping its sounds.
  void frame(int screenNumber, const Sounds& sounds) {
    switch (screenNumber) {
      case 0:
        return boarScreen(sounds);
      case 1:
        return warningScreen(sounds);
      case 2:
        return pickScreen(sounds);
      case 3:
        return speechScreen(sounds);
      case 4:
        return skullScreen(sounds);
      default:  // past the last screen: nothing is drawn, but the loop
                // keeps the pace of the screens instead of spinning
        device_->yield();
        paceFrame();
    }
  }

 private:
  void buildPicturesAndTexts() {
    device_->setWindowCaption(L"Showreel");
    builtInFont_ = guienv_->getBuiltInFont();
    guienv_->getSkin()->setFont(guienv_->getFont("calc16.xml"), gui::EGDF_DEFAULT);

    warning_ = guienv_->addStaticText(kWarningText, core::rect<s32>(90, 200, 725, 500), true, true,
                                      nullptr, -1, false);
    warning_->setOverrideColor(video::SColor(255, 255, 130, 0));

    boar_ = driver_->getTexture("vorizavu.PNG");
    driver_->makeColorKeyTexture(boar_, core::position2d<s32>(1, 1), false);
    logo_ = driver_->getTexture("irrLogo1.jpg");
    contest_ = driver_->getTexture("contest2.tga");
    skull_ = driver_->getTexture("skull1.PNG");

    device_->getCursorControl()->setVisible(true);
  }

  // The 3D screen's scene: a billboard where the line of sight meets a
  // figure, the two figures, a light and the camera.
  bool buildScene() {
    bill_ = smgr_->addBillboardSceneNode(
        nullptr, core::dimension2d<f32>(10, 10), core::vector3df(0, 0, 0), -1,
        video::SColor(255, 255, 255, 255), video::SColor(255, 255, 255, 255));
    bill_->setMaterialType(video::EMT_TRANSPARENT_ADD_COLOR);
    bill_->setMaterialTexture(0, driver_->getTexture("particle.tga"));
    bill_->setMaterialFlag(video::EMF_LIGHTING, false);
    bill_->setMaterialFlag(video::EMF_ZBUFFER, false);
    bill_->setSize(core::dimension2d<f32>(20, 20));
    bill_->setID(0);

    if (!addNinja()) return false;
    scene::ILightSceneNode* light =
        smgr_->addLightSceneNode(nullptr, core::vector3df(-60, 100, 400),
                                 video::SColorf(1.0f, 1.0f, 1.0f, 1.0f), 600.0f, -1);
    light->setID(0);
    if (!addSydney()) return false;

    camera_ =
        smgr_->addCameraSceneNodeFPS(nullptr, 100.0f, 0.3f, 0, nullptr, 0, true, 3.f, false, true);
    camera_->setPosition(core::vector3df(33, 30, -23));
    camera_->setTarget(core::vector3df(0, 5, 0));
    return true;
  }

  scene::IAnimatedMeshSceneNode* addFigure(scene::IAnimatedMesh* mesh) {
    scene::IAnimatedMeshSceneNode* node = smgr_->addAnimatedMeshSceneNode(
        mesh, nullptr, kIdIsPickable | kIdIsHighlightable, core::vector3df(0, 0, 0),
        core::vector3df(0, 0, 0), core::vector3df(1, 1, 1), false);
    node->setScale(core::vector3df(10, 10, 10));
    return node;
  }

  bool addNinja() {
    scene::IAnimatedMesh* mesh = loadModel(device_, "ninja.b3d");
    if (!mesh) return false;
    scene::IAnimatedMeshSceneNode* ninja = addFigure(mesh);
    ninja->setPosition(core::vector3df(-70, -66, -60));
    ninja->setRotation(core::vector3df(0, 90, 0));
    ninja->setAnimationSpeed(10.f);
    ninja->getMaterial(0).NormalizeNormals = true;
    addTriangleSelector(smgr_, ninja);
    return true;
  }

  // Sydney wears the material the hit triangle is drawn with too: her
  // texture, lit, as a wire frame.
  bool addSydney() {
    scene::IAnimatedMesh* mesh = loadModel(device_, "sydney.md2");
    if (!mesh) return false;
    scene::IAnimatedMeshSceneNode* sydney = addFigure(mesh);
    sydney->setPosition(core::vector3df(0, -66, 0));
    sydney->setRotation(core::vector3df(0, 90, 0));
    sydney->getMaterial(0).NormalizeNormals = true;
    sydney->setMD2Animation(scene::EMAT_STAND);
    sydney->setAnimationSpeed(20.f);
    material_.Wireframe = true;
    material_.setTexture(0, driver_->getTexture("sydney.bmp"));
    material_.Lighting = true;
    material_.NormalizeNormals = true;
    sydney->getMaterial(0) = material_;
    addTriangleSelector(smgr_, sydney);
    return true;
  }

  void boarScreen(const Sounds& sounds) {
    timeSample_ = device_->getTimer()->getTime();
    driver_->beginScene(true, true, video::SColor(0, 0, 0, 0));
    BASS_ChannelPlay(sounds.start, FALSE);
    driver_->draw2DImage(boar_, core::position2d<s32>(0, 0));
    drawPrompt(builtInFont_, 16, 630, 700, timeSample_);
    endFrame(device_, driver_);
  }

  void warningScreen(const Sounds& sounds) {
    BASS_ChannelStop(sounds.start);
    timeSample_ = device_->getTimer()->getTime();
    driver_->beginScene(true, true, video::SColor(0, 0, 0, 0));
    BASS_ChannelPlay(sounds.warning, FALSE);
    driver_->draw2DImage(logo_, core::position2d<s32>(120, 0));
    drawPrompt(builtInFont_, 0, 635, 700, timeSample_);
    guienv_->drawAll();
    endFrame(device_, driver_);
  }

  // The figure the camera looks at is drawn unlit, and the triangle its
  // line of sight meets is drawn with the billboard on the point it meets.
  void pickScreen(const Sounds& sounds) {
    core::line3d<f32> ray;
    ray.start = camera_->getPosition();
    ray.end = ray.start + (camera_->getTarget() - ray.start).normalize() * 1000.0f;
    core::vector3df intersection;
    core::triangle3df hitTriangle;
    scene::ISceneNode* selected =
        smgr_->getSceneCollisionManager()->getSceneNodeAndCollisionPointFromRay(
            ray, intersection, hitTriangle, kIdIsPickable, nullptr, false);

    BASS_ChannelStop(sounds.warning);
    BASS_ChannelPlay(sounds.menu, FALSE);
    driver_->beginScene(true, true, video::SColor(0, 112, 25, 103));
    driver_->draw2DImage(contest_, core::position2d<s32>(10, 10));
    drawPrompt(builtInFont_, 16, 650, 700, timeSample_);
    if (highlighted_) {
      highlighted_->setMaterialFlag(video::EMF_LIGHTING, true);
      highlighted_ = nullptr;
    }
    if (selected) {
      bill_->setPosition(intersection);
      driver_->setTransform(video::ETS_WORLD, core::matrix4(core::matrix4::EM4CONST_IDENTITY));
      driver_->setMaterial(material_);
      driver_->draw3DTriangle(hitTriangle, video::SColor(0, 255, 0, 0));
      if ((selected->getID() & kIdIsHighlightable) == kIdIsHighlightable) {
        highlighted_ = selected;
        highlighted_->setMaterialFlag(video::EMF_LIGHTING, false);
      }
    }
    smgr_->drawAll();
    endFrame(device_, driver_);
  }

  void speechScreen(const Sounds& sounds) {
    BASS_ChannelStop(sounds.menu);
    if (voiceReady == 1) speakText(kPhrase);
    driver_->beginScene(true, true, video::SColor(0, 250, 130, 0));
    drawPrompt(builtInFont_, 16, 630, 700, timeSample_);
    endFrame(device_, driver_);
  }

  void skullScreen(const Sounds& sounds) {
    pauseVoice();
    timeSample_ = device_->getTimer()->getTime();
    BASS_ChannelPlay(sounds.thunderstorm, FALSE);
    driver_->beginScene(true, true, video::SColor(255, 100, 100, 100));
    driver_->draw2DImage(skull_, core::position2d<s32>(20, 20));
    endFrame(device_, driver_);
  }

  IrrlichtDevice* device_;
  video::IVideoDriver* driver_;
  scene::ISceneManager* smgr_;
  gui::IGUIEnvironment* guienv_;
  gui::IGUIFont* builtInFont_ = nullptr;
  gui::IGUIStaticText* warning_ = nullptr;
  video::ITexture *boar_ = nullptr, *logo_ = nullptr, *contest_ = nullptr, *skull_ = nullptr;
  scene::IBillboardSceneNode* bill_ = nullptr;
  scene::ICameraSceneNode* camera_ = nullptr;
  // The hit triangle's material.
  video::SMaterial material_;
  // The figure drawn unlit in the last frame, if any.
  scene::ISceneNode* highlighted_ = nullptr;
  // The time the prompt pulses with: taken by the screens that move it on.
  u32 timeSample_ = 0;
};

// Escape ends the demo, space moves on to the next screen (held, it moves
// on four times a second), F4 oinks.
void followKeys(const MyEventReceiver& receiver, IrrlichtDevice* device, const Sounds& sounds) {
  if (receiver.IsKeyHeld(KEY_ESCAPE)) device->closeDevice();
  if (receiver.IsKeyHeld(KEY_SPACE)) {
    waitMilliseconds(250);
    ++screen;
  }
  if (receiver.IsKeyHeld(KEY_F4)) BASS_ChannelPlay(sounds.oink, FALSE);
}

}  // namespace

int main() {
  MyEventReceiver receiver;
  createVoice();  // without a voice the demo simply stays silent
  if (!BASS_Init(-1, 44100, 0, nullptr, nullptr)) return 1;
  const Sounds sounds = openSounds();

  prepareWindowSystem();
  IrrlichtDevice* device =
      createDevice(video::EDT_OPENGL, kWindowSize, 16, false, false, true, &receiver);
  if (!device) return 1;
  Showreel showreel(device);
  if (!showreel.build()) return shutDown(device, 1);

  while (device->run()) {
    followKeys(receiver, device, sounds);
    showreel.frame(screen, sounds);
  }
  // Ended by exit rather than a return: in a browser, main has given its
  // thread back to the page at every frame, and only exit still reaches
  // the page with the demo's end.
  std::exit(shutDown(device, 0));
}
