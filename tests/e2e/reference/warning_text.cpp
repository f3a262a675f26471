// Draws the demo's warning text as it should look on screen 1, with the same
// engine, font, box and colour, in a window titled "Warning text reference",
// until the window is closed or the process is stopped. The end-to-end test
// compares the demo's screen with it.
//
// usage: showreel_warning_reference TEXT   (UTF-8; run in the assets folder)
#include <irrlicht.h>

#include <chrono>
#include <clocale>
#include <cstdlib>
#include <string>
#include <thread>

using namespace irr;

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::setlocale(LC_ALL, "C.UTF-8");
  std::wstring text(std::mbstowcs(nullptr, argv[1], 0), L'\0');
  if (std::mbstowcs(text.data(), argv[1], text.size() + 1) == static_cast<size_t>(-1)) return 2;

  SIrrlichtCreationParameters params;
  params.DriverType = video::EDT_OPENGL;
  params.WindowSize = core::dimension2d<u32>(725, 683);
  params.Bits = 16;
  params.LoggingLevel = ELL_NONE;
  IrrlichtDevice* device = createDeviceEx(params);
  if (!device) return 1;
  device->setWindowCaption(L"Warning text reference");
  video::IVideoDriver* driver = device->getVideoDriver();
  gui::IGUIEnvironment* guienv = device->getGUIEnvironment();
  gui::IGUIFont* font = guienv->getFont("calc16.xml");
  if (!font) return 1;
  guienv->getSkin()->setFont(font, gui::EGDF_DEFAULT);
  gui::IGUIStaticText* warning = guienv->addStaticText(
      text.c_str(), core::rect<s32>(90, 200, 725, 500), true, true, nullptr, -1, false);
  warning->setOverrideColor(video::SColor(255, 255, 130, 0));

  while (device->run()) {
    driver->beginScene(true, true, video::SColor(0, 0, 0, 0));
    guienv->drawAll();
    driver->endScene();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  device->drop();
  return 0;
}
