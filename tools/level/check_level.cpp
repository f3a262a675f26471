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

namespace fs = std::filesystem;

// Paths are UTF-8 on every system.
fs::path PathOf(const std::string& utf8) {
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8Of(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// The data folder of the tree this program is in, where the install puts
// it: DATA_FROM_PROGRAM from the program's own folder. "" when the system
// cannot tell where the program is.
std::string DefaultDataFolder() {
  const std::string program = platform::ProgramFile();
  if (program.empty()) return "";
  return Utf8Of((PathOf(program).parent_path() / PathOf(DATA_FROM_PROGRAM)).lexically_normal());
}

std::string UsageText() {
  const std::string data = DefaultDataFolder();
  return "usage: check-level [--data DIR] [--strict] [--preview OUT.png [--scale PIXELS]] FILE...\n"
         "\n"
         "Checks level files as the game reads them and reports, as file:line:column,\n"
         "every value the game cannot read, what it skips without a word, and the\n"
         "pictures it cannot find.\n"
         "\n"
         "  --data DIR        the game's data folder, where the pictures are looked up\n"
         "                    (default: the one installed with this program, " +
         (data.empty() ? std::string("unknown here") : data) +
         ";\n"
         "                    'alkash-street check-level' gives its own)\n"
         "  --strict          warnings fail too (exit status 1)\n"
         "  --preview OUT.png draw the whole level (one FILE only) into a PNG picture,\n"
         "                    with the player's start and the level's end line marked\n"
         "  --scale PIXELS    pixels a unit in the preview (default 32; the game shows 68.8)\n"
         "\n"
         "Exit status: 0 clean, 1 warnings with --strict, 2 errors.\n";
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
  std::fprintf(stderr, "check-level: %s\n%s", problem.c_str(), UsageText().c_str());
  return kErrors;
}

// ---------------------------------------------------------------- options

struct Options {
  std::string dataDir, previewPath;
  double scale = 32;
  bool strict = false;
  std::vector<std::string> files;
};

// Reads the command line into `options`. Returns -1 to go on, or the exit
// status the program ends with (help shown, or a mistake named).
int ParseOptions(const std::vector<std::string>& args, Options& options) {
  const size_t argc = args.size();
  for (size_t i = 1; i < argc; ++i) {
    const std::string& arg = args[i];
    // The value of `option`, given as the next argument or after "=".
    auto value = [&](const std::string& option, std::string& out) {
      if (arg == option) {
        if (i + 1 >= argc) return false;
        out = args[++i];
        return true;
      }
      out = arg.substr(option.size() + 1);
      return true;
    };
    if (arg == "--help" || arg == "-h") {
      std::fputs(UsageText().c_str(), stdout);
      return kClean;
    } else if (arg == "--strict") {
      options.strict = true;
    } else if (arg == "--data" || arg.rfind("--data=", 0) == 0) {
      if (!value("--data", options.dataDir)) return Usage("--data needs a folder");
    } else if (arg == "--preview" || arg.rfind("--preview=", 0) == 0) {
      if (!value("--preview", options.previewPath) || options.previewPath.empty())
        return Usage("--preview needs a file name");
    } else if (arg == "--scale" || arg.rfind("--scale=", 0) == 0) {
      std::string text;
      char* end = nullptr;
      if (value("--scale", text)) options.scale = std::strtod(text.c_str(), &end);
      if (!end || *end || text.empty() || !(options.scale > 0) || options.scale > 1024)
        return Usage("--scale needs a number of pixels a unit, above 0 and at most 1024");
    } else if (arg == "--") {
      options.files.insert(options.files.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                           args.end());
      break;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return Usage("unknown option " + arg);
    } else {
      options.files.push_back(arg);
    }
  }
  if (options.files.empty()) return Usage("no level file given");
  if (!options.previewPath.empty() && options.files.size() != 1)
    return Usage("--preview draws one level: give one FILE");
  return -1;
}

// ---------------------------------------------------------------- steps

// A level file named on the command line: its bytes, or why they cannot be
// read.
struct LevelFile {
  std::string name, contents, unreadable;
};

std::vector<LevelFile> ReadLevelFiles(const std::vector<std::string>& names) {
  std::vector<LevelFile> files;
  for (const std::string& name : names) {
    LevelFile& file = files.emplace_back(LevelFile{name, "", NotARegularFile(name)});
    if (!file.unreadable.empty()) continue;
    try {
      file.contents = platform::ReadWholeFile(name);
    } catch (const std::exception& error) {
      file.unreadable = error.what();
    }
  }
  return files;
}

// Makes the data folder the working directory, where the game's pictures
// are looked up; false (and a line on standard error) when it cannot.
bool EnterDataFolder(std::string dataDir) {
  if (dataDir.empty()) dataDir = DefaultDataFolder();
  if (dataDir.empty()) {
    std::fprintf(stderr,
                 "check-level: cannot tell where this program is, so neither where its data "
                 "folder is (give it with --data DIR)\n");
    return false;
  }
  std::error_code changed;
  fs::current_path(PathOf(dataDir), changed);
  if (!changed) return true;
  std::fprintf(stderr, "check-level: cannot use the data folder %s: %s (give it with --data DIR)\n",
               dataDir.c_str(), changed.message().c_str());
  return false;
}

// Checks every file and prints its messages and summary; the exit status.
int CheckLevels(const std::vector<LevelFile>& files, bool strict) {
  int status = kClean;
  leveltools::TLevelChecker checker;
  for (const LevelFile& file : files) {
    if (!file.unreadable.empty()) {
      std::printf("%s: error: %s\n", file.name.c_str(), file.unreadable.c_str());
      status = kErrors;
      continue;
    }
    const leveltools::TCheckResult result = checker.Check(file.contents);
    for (const leveltools::TMessage& message : result.messages)
      std::printf("%s\n", leveltools::FormatMessage(file.name, message).c_str());
    for (const std::string& line : leveltools::SummaryLines(file.name, result))
      std::printf("%s\n", line.c_str());
    if (result.errors > 0)
      status = kErrors;
    else if (result.warnings > 0 && strict && status == kClean)
      status = kWarnings;
  }
  return status;
}

// Draws the level into a PNG picture at `previewPath`; false, with the
// reason printed, when it cannot.
bool DrawPreview(const LevelFile& file, const std::string& previewPath, double scale,
                 leveltools::TLevelWorld& world) {
  TGameObjectList objects;
  leveltools::LoadLevelObjects(file.contents, objects);  // the checker has said why it stopped
  try {
    const leveltools::TPreviewArea area = leveltools::LevelArea(*world.Form().world, scale);
    leveltools::TImage image =
        leveltools::DrawWorld(*world.Form().world, world.Form().Viewer.BackgroundColor, area);
    leveltools::DrawMarks(image, area);
    leveltools::WritePng(image, previewPath);
    std::printf("%s: preview %s: %d x %d pixels, X %.2f to %.2f, Y %.2f to %.2f\n",
                file.name.c_str(), previewPath.c_str(), area.width, area.height, area.left,
                area.left + area.width / scale, area.top - area.height / scale, area.top);
    return true;
  } catch (const std::exception& error) {
    std::printf("%s: error: no preview: %s\n", file.name.c_str(), error.what());
    return false;
  }
}

}  // namespace

int main(int argc, char** argv) {
  platform::KeepStandardOutputBytes();
  Options options;
  if (const int status = ParseOptions(platform::ProgramArguments(argc, argv), options); status >= 0)
    return status;
  // Everything the user named is read (or made absolute) before the data
  // folder becomes the working directory, where the game's pictures are.
  const std::vector<LevelFile> files = ReadLevelFiles(options.files);
  if (!options.previewPath.empty()) options.previewPath = Absolute(options.previewPath);
  if (!EnterDataFolder(options.dataDir)) return kErrors;

  // The world the checker's probe objects and the preview's objects live in.
  leveltools::TLevelWorld world;
  int status = CheckLevels(files, options.strict);
  if (!options.previewPath.empty() && files[0].unreadable.empty() &&
      !DrawPreview(files[0], options.previewPath, options.scale, world))
    status = kErrors;
  std::fflush(stdout);
  return status;
}
