// Replacing a file as a whole in a browser: emscripten's file system is
// POSIX's, so the replacement is posix/FileReplace.cpp's (built here under
// the name ReplaceInFileSystem, see CMakeLists.txt); what it wrote lives in
// the page's memory until the folder's storage (IndexedDB, mounted by the
// page) is brought up to date, which is this system's way of making a write
// last. A browser stores it in the background; a page that is closed at that
// moment may lose it.
#include "platform/FileReplace.h"

#include <emscripten.h>

namespace platform {

void ReplaceInFileSystem(const std::string& gamePath, const std::string& bytes);

}  // namespace platform

namespace {

// Starts bringing the page's storage up to date; the page (dist/web/page.js)
// waits for it before it lets the program's end be known. Without a page
// (a test under Node) there is nothing to store.
EM_JS(void, alkash_store_files, (), {
  const page = Module.alkash;
  if (page && page.storeFiles) page.storeFiles();
});

}  // namespace

namespace platform {

void ReplaceFileContent(const std::string& gamePath, const std::string& bytes) {
  ReplaceInFileSystem(gamePath, bytes);
  alkash_store_files();
}

}  // namespace platform
