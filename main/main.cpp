// Program entry of the game: the application, its one form, the message loop.
#include <cstdio>
#include <exception>

#include "platform/sdl/SdlBackend.h"
#include "uMain.h"

int main() {
  std::unique_ptr<platform::TSdlBackend> backend;
  try {
    backend = std::make_unique<platform::TSdlBackend>();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "main: %s\n", error.what());
    return 1;
  }
  platform::TApplication application(*backend);
  platform::Application->Initialize();
  try {
    platform::Application->CreateForm(mainForm);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "main: %s\n", error.what());
    return 1;
  }
  platform::Application->Run();
  return 0;
}
