// Running other programs from tests: short commands whose output we want,
// and long-lived children (the game, the demo) that we drive and then stop.
//
//   RunCommand     runs a command to its end and returns its exit code and
//                  standard output.
//   ChildProcess   starts a program in a working directory of the test's
//                  choosing, with environment variables set or removed, its
//                  standard output and error written to files. Its
//                  destructor kills it (SIGKILL: SDL turns SIGTERM into a
//                  quit event that nobody may read) and reaps it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

struct CommandResult {
  int exitCode = -1;  // -1 when the command could not run or was killed
  std::string output;
};

// argv[0] is looked up on PATH. Standard error is discarded.
CommandResult RunCommand(const std::vector<std::string>& argv);

class ChildProcess {
 public:
  struct Options {
    std::vector<std::string> argv;
    std::string workingDirectory;
    // Variables to set; a value of std::nullopt removes the variable.
    std::map<std::string, std::optional<std::string>> environment;
    // Where standard output and error go; empty means /dev/null.
    std::string stdoutFile;
    std::string stderrFile;
  };

  explicit ChildProcess(const Options& options);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t Pid() const { return pid_; }
  // True until the child has ended (and been reaped by this object).
  bool Running();
  // The exit code once the child ends within `timeout`; std::nullopt if it
  // is still running then. A child ended by a signal gives 128 + signal.
  std::optional<int> WaitForExit(std::chrono::milliseconds timeout);
  void Kill();

 private:
  bool Reap(bool block);

  pid_t pid_ = -1;
  std::optional<int> exitCode_;
};

}  // namespace testsupport
