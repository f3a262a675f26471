// What the launcher asks of the operating system, one header with one file
// per system (posix/system.cpp, windows/system.cpp; CMake picks the folder).
// Everything here is UTF-8 text and std::filesystem paths.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace launcher {

// ---------------------------------------------------------------- the install
// The launcher's own folder, links resolved.
std::filesystem::path LauncherFolder();
// The programs' and the data's folders as the install placed them, seen
// from the launcher's folder (not checked: run.cpp says what is missing).
std::filesystem::path ProgramsFolder(const std::filesystem::path& here);
std::filesystem::path DataFolder(const std::filesystem::path& here);
// "main" or "main.exe".
std::string ProgramFile(const std::string& name);

// ---------------------------------------------------------------- the player's folders
// The paragraph of the help that says where the game runs.
std::string WorkFolderHelp();
// The folder the working folder is made in ($XDG_DATA_HOME or
// ~/.local/share; %LOCALAPPDATA%); a Failure when there is none.
std::filesystem::path PlayerDataHome();
// Where scratch folders go.
std::filesystem::path TemporaryFolder();
// Whether the launcher may write into `folder`: what a failure to prepare
// it is most often about.
bool FolderWritable(const std::filesystem::path& folder);
// One shipped entry placed in a scratch folder: a link, or a copy.
void PlaceShippedEntry(const std::filesystem::path& source,
                       const std::filesystem::path& destination);
// The shipped data placed in the working folder (LinkData or CopyData);
// returns what was kept as the player's.
std::vector<std::string> PrepareShippedData(const std::filesystem::path& data,
                                            const std::filesystem::path& work);

// One program at a time in a working folder: held from before the folder
// is prepared until its program ends (the program holds it too where the
// system lets it inherit the lock). A Failure when another holds it.
class FolderLock {
 public:
  virtual ~FolderLock() = default;
};
std::unique_ptr<FolderLock> LockFolder(const std::filesystem::path& work);

// "20261217-231500", the local time.
std::string LocalDateTime();

// ---------------------------------------------------------------- talking
enum class Kind {
  Output,   // what was asked for (help, version): standard output
  Notice,   // a line of the launcher's: standard error, or nothing
  Warning,  // something the player must know: standard error, or a box
  Error,    // the reason the launcher stops: standard error, or a box
};
// The text as it stands, to standard output or error; where there is
// neither (a double click on Windows), Output, Warning and Error in a box.
void Tell(const std::string& text, Kind kind);
// Whether the player sees the launcher's standard error.
bool HasConsole();

// ---------------------------------------------------------------- programs
void SetEnvironment(const std::string& name, const std::string& value);
// The environment the game or the demo runs with beyond the launcher's own.
void PrepareEnvironment(bool showreel);

struct Child {
  enum class How {
    Replace,       // the launcher becomes the program where it can (nothing left to do after it)
    Wait,          // run it and wait for its end, passing on a request to end
    KeepErrors,    // as Wait, its standard error also kept (and passed on)
    KeepAllOutput  // as Wait, its standard output and error kept and not shown
  };
  std::filesystem::path program;
  std::vector<std::string> arguments;
  std::filesystem::path folder;  // the launcher's own when empty
  How how = How::Wait;
};
struct Ended {
  int status = 1;
  std::string kept;  // what KeepErrors or KeepAllOutput kept
};
// Starts the program directly, without a shell; a Failure when it cannot.
Ended RunProgram(const Child& child);

}  // namespace launcher
