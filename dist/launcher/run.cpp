#include <filesystem>
#include <sstream>

#include "command_line.h"
#include "launcher.h"
#include "progress.h"
#include "system.h"
#include "work_folder.h"

namespace launcher {

namespace fs = std::filesystem;

namespace {

// The launcher's exit status when it stops on a failure of its own; 2 is
// a usage error; anything else is the program's own.
constexpr int kFailed = 1;
constexpr int kUsageError = 2;

// Where the install put things, checked before anything is prepared.
struct Install {
  fs::path programs;
  fs::path data;
  fs::path program;  // the one asked for
};

const char* ProgramName(Program program) {
  switch (program) {
    case Program::Showreel:
      return "showreel";
    case Program::CheckLevel:
      return "check-level";
    case Program::Game:
      break;
  }
  return "main";
}

Install FindInstall(Program program) {
  const fs::path here = LauncherFolder();
  std::error_code error;
  Install install;
  install.programs = fs::canonical(ProgramsFolder(here), error);
  if (error) throw Failure("the programs are missing (" + Utf8(ProgramsFolder(here)) + ")");
  install.data = fs::canonical(DataFolder(here), error);
  if (error || !fs::is_directory(install.data, error))
    throw Failure("the game's data is missing (" + Utf8(DataFolder(here)) + ")");
  install.program = install.programs / PathFromUtf8(ProgramFile(ProgramName(program)));
  if (!fs::is_regular_file(install.program, error))
    throw Failure(Utf8(install.program) + " is missing");
  return install;
}

// Level files are named relative to where the user is: no change of folder.
int CheckLevels(const Install& install, const std::vector<std::string>& checker_args) {
  std::vector<std::string> arguments{"--data", Utf8(install.data)};
  arguments.insert(arguments.end(), checker_args.begin(), checker_args.end());
  return RunProgram({install.program, arguments, {}, Child::How::Replace}).status;
}

// The lines of the checker's report that say something: every message,
// and with errors, its count.
std::string Report(const std::string& output, bool errors) {
  std::istringstream lines(output);
  std::string report;
  std::string last;
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find(": error: ") != std::string::npos || line.find(": note: ") != std::string::npos ||
        line.find(": warning: ") != std::string::npos)
      report += line + "\n";
    last = line;
  }
  if (errors && !last.empty() && report.find(last) == std::string::npos) report += last + "\n";
  return report;
}

// A level file of the player's is checked as the game reads it before the
// game is started with it: with errors the game is not started, and the
// checker's report says where they are; warnings are shown and it starts.
bool LevelFitsTheGame(const Install& install, const std::string& argument,
                      const fs::path& level_file) {
  const fs::path checker = install.programs / PathFromUtf8(ProgramFile("check-level"));
  // Named as the player named it, where that names the file.
  const std::string named = Exists(PathFromUtf8(argument)) ? argument : Utf8(level_file);
  const Ended checked = RunProgram(
      {checker, {"--data", Utf8(install.data), "--", named}, {}, Child::How::KeepAllOutput});
  if (checked.status == 0) {
    if (const std::string warnings = Report(checked.kept, false); !warnings.empty())
      Tell(warnings, Kind::Notice);
    return true;
  }
  std::string report = Report(checked.kept, true);
  if (report.empty()) report = checked.kept;
  Tell(report + kName + ": the game was not started: the level file " + named +
           " has errors the game cannot play past (listed above)\n",
       Kind::Error);
  return false;
}

// A scratch folder of its own, gone when the game ends; the player's own
// folder is not even looked at.
int PlayLevel(const Install& install, const std::string& argument) {
  const fs::path level_file = FindLevelFile(argument, install.data);
  if (!LevelFitsTheGame(install, argument, level_file)) return kFailed;
  const fs::path scratch = MakeScratch(install.data, level_file, TemporaryFolder());
  int status = kFailed;
  try {
    status = RunProgram({install.program, {}, scratch, Child::How::Wait}).status;
  } catch (...) {
    RemoveScratch(scratch);
    throw;
  }
  if (!RemoveScratch(scratch))
    Tell(std::string(kName) + ": cannot remove the scratch folder " + Utf8(scratch) + "\n",
         Kind::Notice);
  return status;
}

fs::path MakeWorkFolder(const fs::path& data) {
  const fs::path work = PlayerDataHome() / kName;
  std::error_code error;
  fs::create_directories(work, error);
  if (error || !fs::is_directory(work, error))
    throw Failure("cannot make the working folder " + Utf8(work));
  if (fs::equivalent(work, data, error))
    throw Failure(Utf8(work) + " is the game's own data folder: it cannot be the working folder");
  return work;
}

void Notice(const std::string& line) {
  Tell(std::string(kName) + ": " + line + "\n", Kind::Notice);
}

// The shipped data, the progress file asked for, and for the game a
// progress file it can play from.
void PrepareWorkFolder(const Install& install, const Settings& settings, const fs::path& work) {
  const std::string kept = KeptMessage(PrepareShippedData(install.data, work), work, install.data);
  if (!kept.empty()) Notice(kept);
  if (settings.reset_progress) {
    const std::string backup = KeepSaveAside(work, LocalDateTime());
    if (!backup.empty())
      Notice("the game starts over; your old progress is kept in " +
             Utf8(work / PathFromUtf8(backup)));
  }
  SeedSave(install.data, work);
  if (settings.program != Program::Game) return;
  fs::current_path(work);
  if (const auto problem = SaveProblem()) {
    const std::string message = ReplaceDamagedSave(install.data, work, LocalDateTime(), *problem);
    Tell(std::string(kName) + ": " + message + "\n", Kind::Warning);
  }
}

// The demo says why it stops where it knows; when it ends with 1 and said
// nothing, it could not open a display or a sound output (its only silent
// failures).
void ExplainShowreelEnd(const Ended& ended) {
  if (ended.status == 0) return;
  const bool said = ended.kept.find("showreel: ") != std::string::npos;
  if (!said && ended.status == 1) {
    Tell(std::string(kName) +
             ": showreel ended with 1: it could not open a display or a sound output "
             "(SDL_AUDIODRIVER=dummy runs it without sound)\n",
         Kind::Error);
  } else if (!HasConsole()) {
    // Its own words, which only a console would have shown.
    Tell(said ? ended.kept
              : std::string(kName) + ": showreel ended with " + std::to_string(ended.status) +
                    "\n" + ended.kept,
         Kind::Error);
  }
}

int PlayInWorkFolder(const Install& install, const Settings& settings) {
  const fs::path work = MakeWorkFolder(install.data);
  // Held over the preparing too, so two launches never prepare at once.
  const std::unique_ptr<FolderLock> lock = LockFolder(work);
  PrepareWorkFolder(install, settings, work);
  if (settings.program == Program::Game)
    return RunProgram({install.program, {}, work, Child::How::Replace}).status;
  const Ended ended = RunProgram({install.program, {}, work, Child::How::KeepErrors});
  ExplainShowreelEnd(ended);
  return ended.status;
}

int RunSettings(const Settings& settings) {
  const Install install = FindInstall(settings.program);
  if (settings.program == Program::CheckLevel) return CheckLevels(install, settings.checker_args);
  PrepareEnvironment(settings.program == Program::Showreel);
  // The game's window size, read by the game alone.
  if (!settings.scale.empty()) SetEnvironment("ALKASH_STREET_SCALE", settings.scale);
  if (settings.level) return PlayLevel(install, *settings.level);
  return PlayInWorkFolder(install, settings);
}

}  // namespace

int Run(const std::vector<std::string>& args) {
  const Parsed parsed = ParseCommandLine(args);
  switch (parsed.action) {
    case Parsed::Action::Help:
      Tell(UsageText(WorkFolderHelp()), Kind::Output);
      return 0;
    case Parsed::Action::Version:
      Tell(VersionText(ALKASH_STREET_VERSION), Kind::Output);
      return 0;
    case Parsed::Action::UsageError:
      Tell(UsageErrorText(parsed.error), Kind::Error);
      return kUsageError;
    case Parsed::Action::Run:
      break;
  }
  try {
    return RunSettings(parsed.settings);
  } catch (const std::exception& failure) {
    Tell(std::string(kName) + ": " + failure.what() + "\n", Kind::Error);
  }
  return kFailed;
}

}  // namespace launcher
