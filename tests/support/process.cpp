/*
 * Starts programs with posix_spawnp for tests. RunCommand collects one command's standard output
 * through a pipe and waits for it to end. ChildProcess launches a long-lived program with a merged
 * environment and redirected streams, and later reaps or kills it. ChildProcess caches the exit
 * code once reaped, so Running, WaitForExit and Kill may be called repeatedly and in any order.
 */
#include "process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "wait.h"

extern char** environ;

namespace testsupport {

namespace {

// The pointers point into `strings`, so that vector must stay alive and unchanged until the spawn
// call has used them; callers copy their arguments into a local vector for this.
std::vector<char*> CStrings(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (auto& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

int ExitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A child killed by SIGKILL (9) gives 137.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// posix_spawn's file actions, freed on every path out.
class FileActions {
 public:
  FileActions() { posix_spawn_file_actions_init(&actions_); }
  ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

}  // namespace

CommandResult RunCommand(const std::vector<std::string>& argv) {
  int pipeFds[2];
  // O_CLOEXEC keeps both ends out of the child, except for the dup2 below, which puts the write
  // end on the child's standard output.
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return {};
  FileActions actions;
  posix_spawn_file_actions_adddup2(actions.get(), pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(actions.get(), STDERR_FILENO, "/dev/null", O_WRONLY, 0);

  std::vector<std::string> args = argv;
  std::vector<char*> cArgs = CStrings(args);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, cArgs[0], actions.get(), nullptr, cArgs.data(), environ);
  ::close(pipeFds[1]);
  CommandResult result;
  if (spawned != 0) {
    ::close(pipeFds[0]);
    return result;
  }
  // The parent's write end is already closed, so read returns 0 once every writer in the child has
  // closed its end. Output is drained before waitpid so that a child filling the pipe is not left
  // blocked.
  char buffer[65536];
  ssize_t n;
  while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) != 0) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    result.output.append(buffer, static_cast<size_t>(n));
  }
  ::close(pipeFds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.exitCode = ExitCodeOf(status);
  return result;
}

ChildProcess::ChildProcess(const Options& options) {
  // Starts from a copy of this process's environment, skipping entries without '=';
  // `options.environment` then overrides or erases variables by name.
  std::map<std::string, std::string> env;
  for (char** e = environ; *e; ++e) {
    const char* eq = std::strchr(*e, '=');
    if (eq) env[std::string(*e, static_cast<size_t>(eq - *e))] = eq + 1;
  }
  for (const auto& [name, value] : options.environment) {
    if (value) {
      env[name] = *value;
    } else {
      env.erase(name);
    }
  }
  std::vector<std::string> envStrings;
  for (const auto& [name, value] : env) envStrings.push_back(name + "=" + value);
  std::vector<char*> cEnv = CStrings(envStrings);

  std::vector<std::string> args = options.argv;
  std::vector<char*> cArgs = CStrings(args);

  FileActions actions;
  if (!options.workingDirectory.empty()) {
    posix_spawn_file_actions_addchdir_np(actions.get(), options.workingDirectory.c_str());
  }
  const int openFlags = O_WRONLY | O_CREAT | O_TRUNC;
  posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(
      actions.get(), STDOUT_FILENO,
      options.stdoutFile.empty() ? "/dev/null" : options.stdoutFile.c_str(), openFlags, 0644);
  posix_spawn_file_actions_addopen(
      actions.get(), STDERR_FILENO,
      options.stderrFile.empty() ? "/dev/null" : options.stderrFile.c_str(), openFlags, 0644);

  const int spawned =
      posix_spawnp(&pid_, cArgs[0], actions.get(), nullptr, cArgs.data(), cEnv.data());
  if (spawned != 0) {
    throw std::runtime_error("cannot start " + options.argv.at(0) + ": " + std::strerror(spawned));
  }
}

ChildProcess::~ChildProcess() { Kill(); }

// With `block` false, waitpid returns 0 while the child runs, so this returns false. The code is
// stored once, and later calls return true without asking the system again.
bool ChildProcess::Reap(bool block) {
  if (exitCode_) return true;
  int status = 0;
  pid_t done;
  do {
    done = ::waitpid(pid_, &status, block ? 0 : WNOHANG);
  } while (done < 0 && errno == EINTR);
  if (done != pid_) return false;
  exitCode_ = ExitCodeOf(status);
  return true;
}

bool ChildProcess::Running() { return !Reap(false); }

std::optional<int> ChildProcess::WaitForExit(std::chrono::milliseconds timeout) {
  if (!WaitUntil([this] { return Reap(false); }, timeout, std::chrono::milliseconds(10)))
    return std::nullopt;
  return exitCode_;
}

void ChildProcess::Kill() {
  // Nothing is done if no pid was set or the child was already reaped; otherwise the child gets
  // SIGKILL and a blocking reap, so no zombie is left.
  if (pid_ <= 0 || exitCode_) return;
  ::kill(pid_, SIGKILL);
  Reap(true);
}

}  // namespace testsupport
