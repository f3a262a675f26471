// check-level: checks level files as the game reads them, and draws a whole
// level into a picture. See docs/levels.md.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "LevelCheck.h"
#include "LevelPreview.h"
#include "platform/ProcessSetup.h"
#include "platform/Streams.h"
#include "uGameObjectList.h"
#include "uMain.h"

namespace {

constexpr int kClean = 0, kWarnings = 1, kErrors = 2;

const char kUsage[] =
    "usage: check-level [--data DIR] [--strict] [--preview OUT.png [--scale PIXELS]] FILE...\n"
    "\n"
    "Checks level files as the game reads them and reports, as file:line:column,\n"
    "every value the game cannot read, what it skips without a word, and the\n"
    "pictures it cannot find.\n"
    "\n"
    "  --data DIR        the game's data folder, where the pictures are looked up\n"
    "                    (default: the installed one, " ALKASH_DATA_DIR
    ";\n"
    "                    'alkash-street check-level' gives its own)\n"
    "  --strict          warnings fail too (exit status 1)\n"
    "  --preview OUT.png draw the whole level (one FILE only) into a PNG picture,\n"
    "                    with the player's start and the level's end line marked\n"
    "  --scale PIXELS    pixels a unit in the preview (default 32; the game shows 68.8)\n"
    "\n"
    "Exit status: 0 clean, 1 warnings with --strict, 2 errors.\n";

namespace fs = std::filesystem;

// Paths are UTF-8 on every system.
fs::path PathOf(const std::string& utf8) {
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8Of(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::string Absolute(const std::string& path) {
  std::error_code error;
  const fs::path absolute = fs::absolute(PathOf(path), error);
  return error ? path : Utf8Of(absolute);
}

// What a path names when it is not a regular file ("" when it is one, or
// when it cannot be looked at: reading it then says why). Anything else
// would be read as a level only by chance: a named pipe blocks the reader
// until someone writes to it, a device may never end.
std::string NotARegularFile(const std::string& path) {
  std::error_code error;
  const fs::file_type type = fs::status(PathOf(path), error).type();
  if (error || type == fs::file_type::regular || type == fs::file_type::not_found) return "";
  const char* what = type == fs::file_type::directory ? "a folder"
                     : type == fs::file_type::fifo    ? "a named pipe"
                     : type == fs::file_type::socket  ? "a socket"
                     : type == fs::file_type::character || type == fs::file_type::block
                         ? "a device"
                         : "not a file";
  return std::string("not a regular file (") + what + "): a level is read from a file";
}

int Usage(const std::string& problem) {
  std::fprintf(stderr, "check-level: %s\n%s", problem.c_str(), kUsage);
  return kErrors;
}

}  // namespace

int main(int argc, char** argv) {
  platform::KeepStandardOutputBytes();
  const std::vector<std::string> argv8 = platform::ProgramArguments(argc, argv);
  argc = static_cast<int>(argv8.size());
  std::string dataDir, previewPath;
  double scale = 32;
  bool strict = false;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv8[i];
    auto value = [&](const std::string& option, std::string& out) {
      if (arg == option) {
        if (i + 1 >= argc) return false;
        out = argv8[++i];
        return true;
      }
      out = arg.substr(option.size() + 1);
      return true;
    };
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return kClean;
    } else if (arg == "--strict") {
      strict = true;
    } else if (arg == "--data" || arg.rfind("--data=", 0) == 0) {
      if (!value("--data", dataDir)) return Usage("--data needs a folder");
    } else if (arg == "--preview" || arg.rfind("--preview=", 0) == 0) {
      if (!value("--preview", previewPath) || previewPath.empty())
        return Usage("--preview needs a file name");
    } else if (arg == "--scale" || arg.rfind("--scale=", 0) == 0) {
      std::string text;
      char* end = nullptr;
      if (value("--scale", text)) scale = std::strtod(text.c_str(), &end);
      if (!end || *end || text.empty() || !(scale > 0) || scale > 1024)
        return Usage("--scale needs a number of pixels a unit, above 0 and at most 1024");
    } else if (arg == "--") {
      for (++i; i < argc; ++i) files.emplace_back(argv8[i]);
    } else if (arg.size() > 1 && arg[0] == '-') {
      return Usage("unknown option " + arg);
    } else {
      files.push_back(arg);
    }
  }
  if (files.empty()) return Usage("no level file given");
  if (!previewPath.empty() && files.size() != 1)
    return Usage("--preview draws one level: give one FILE");

  // Everything the user named is read (or made absolute) before the data
  // folder becomes the working directory, where the game's pictures are.
  std::vector<std::string> contents(files.size());
  std::vector<std::string> unreadable(files.size());
  for (size_t i = 0; i < files.size(); ++i) {
    unreadable[i] = NotARegularFile(files[i]);
    if (!unreadable[i].empty()) continue;
    try {
      contents[i] = platform::ReadWholeFile(files[i]);
    } catch (const std::exception& error) {
      unreadable[i] = error.what();
    }
  }
  if (!previewPath.empty()) previewPath = Absolute(previewPath);
  if (dataDir.empty()) dataDir = ALKASH_DATA_DIR;
  std::error_code changed;
  fs::current_path(PathOf(dataDir), changed);
  if (changed) {
    std::fprintf(stderr,
                 "check-level: cannot use the data folder %s: %s (give it with --data DIR)\n",
                 dataDir.c_str(), changed.message().c_str());
    return kErrors;
  }

  int status = kClean;
  leveltools::TLevelWorld world;
  leveltools::TLevelChecker checker;
  for (size_t i = 0; i < files.size(); ++i) {
    if (!unreadable[i].empty()) {
      std::printf("%s: error: %s\n", files[i].c_str(), unreadable[i].c_str());
      status = kErrors;
      continue;
    }
    const leveltools::TCheckResult result = checker.Check(contents[i]);
    for (const leveltools::TMessage& message : result.messages)
      std::printf("%s\n", leveltools::FormatMessage(files[i], message).c_str());
    for (const std::string& line : leveltools::SummaryLines(files[i], result))
      std::printf("%s\n", line.c_str());
    if (result.errors > 0)
      status = kErrors;
    else if (result.warnings > 0 && strict && status == kClean)
      status = kWarnings;
  }

  if (!previewPath.empty() && unreadable[0].empty()) {
    TGameObjectList objects;
    leveltools::LoadLevelObjects(contents[0], objects);  // the checker has said why it stopped
    try {
      const leveltools::TPreviewArea area = leveltools::LevelArea(*world.Form().world, scale);
      leveltools::TImage image =
          leveltools::DrawWorld(*world.Form().world, world.Form().Viewer.BackgroundColor, area);
      leveltools::DrawMarks(image, area);
      leveltools::WritePng(image, previewPath);
      std::printf("%s: preview %s: %d x %d pixels, X %.2f to %.2f, Y %.2f to %.2f\n",
                  files[0].c_str(), previewPath.c_str(), area.width, area.height, area.left,
                  area.left + area.width / scale, area.top - area.height / scale, area.top);
    } catch (const std::exception& error) {
      std::printf("%s: error: no preview: %s\n", files[0].c_str(), error.what());
      status = kErrors;
    }
  }
  std::fflush(stdout);
  return status;
}
