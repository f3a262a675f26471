// Programs started with fork and exec, no shell in between. While the
// launcher waits, a request to end it (SIGTERM, SIGINT, SIGHUP) is passed
// on to the program, which closes as its window would; the launcher waits
// for it, so a scratch folder never goes from under a running game.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "system.h"
#include "work_folder.h"

namespace launcher {

namespace fs = std::filesystem;

namespace {

constexpr int kPassedOn[] = {SIGTERM, SIGINT, SIGHUP};
volatile sig_atomic_t running_child = 0;

void PassOn(int signal) {
  if (running_child > 0) ::kill(static_cast<pid_t>(running_child), signal);
}

// No SA_RESTART: the wait is cut short, and resumed.
void HandleEndRequests(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  for (int signal : kPassedOn) ::sigaction(signal, &action, nullptr);
}

std::vector<char*> Argv(const Child& child, std::vector<std::string>& storage) {
  storage.clear();
  storage.push_back(child.program.string());
  storage.insert(storage.end(), child.arguments.begin(), child.arguments.end());
  std::vector<char*> argv;
  for (std::string& argument : storage) argv.push_back(argument.data());
  argv.push_back(nullptr);
  return argv;
}

[[noreturn]] void Fail(const Child& child, int error) {
  throw Failure("cannot start " + child.program.string() + ": " + std::strerror(error));
}

void EnterFolder(const Child& child) {
  if (!child.folder.empty() && ::chdir(child.folder.c_str()) != 0)
    throw Failure("cannot enter the folder " + child.folder.string() + ": " + std::strerror(errno));
}

// In the child: the output where it is kept, then the program; on failure
// its errno goes to the parent through `report`.
[[noreturn]] void BecomeChild(const Child& child, int output, int report) {
  for (int signal : kPassedOn) std::signal(signal, SIG_DFL);
  if (output >= 0) {
    if (child.how == Child::How::KeepAllOutput) ::dup2(output, STDOUT_FILENO);
    ::dup2(output, STDERR_FILENO);
  }
  int error = 0;
  if (child.folder.empty() || ::chdir(child.folder.c_str()) == 0) {
    std::vector<std::string> storage;
    ::execv(child.program.c_str(), Argv(child, storage).data());
  }
  error = errno;
  (void)!::write(report, &error, sizeof error);
  ::_exit(127);
}

// Reads the program's kept output to its end, passing on its standard
// error when that is asked for.
std::string Drain(int output, bool pass_on) {
  std::string kept;
  char buffer[4096];
  while (true) {
    const ssize_t count = ::read(output, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return kept;
    kept.append(buffer, static_cast<size_t>(count));
    for (ssize_t done = 0; pass_on && done < count;) {
      const ssize_t written = ::write(STDERR_FILENO, buffer + done, count - done);
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) break;
      done += written;
    }
  }
}

int WaitFor(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return 1;
  }
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

}  // namespace

Ended RunProgram(const Child& child) {
  if (child.how == Child::How::Replace) {
    EnterFolder(child);
    std::vector<std::string> storage;
    ::execv(child.program.c_str(), Argv(child, storage).data());
    Fail(child, errno);
  }
  const bool keep = child.how != Child::How::Wait;
  int output[2] = {-1, -1};
  int report[2] = {-1, -1};
  if ((keep && ::pipe2(output, O_CLOEXEC) != 0) || ::pipe2(report, O_CLOEXEC) != 0)
    Fail(child, errno);
  HandleEndRequests(PassOn);
  const pid_t pid = ::fork();
  if (pid == 0) BecomeChild(child, output[1], report[1]);
  running_child = pid;
  ::close(report[1]);
  if (keep) ::close(output[1]);
  Ended ended;
  if (pid > 0 && keep) ended.kept = Drain(output[0], child.how == Child::How::KeepErrors);
  int error = 0;
  const bool failed = pid < 0 || ::read(report[0], &error, sizeof error) == sizeof error;
  if (pid < 0) error = errno;
  if (pid > 0) ended.status = WaitFor(pid);
  running_child = 0;
  HandleEndRequests(SIG_DFL);
  if (keep) ::close(output[0]);
  ::close(report[0]);
  if (failed) Fail(child, error);
  return ended;
}

}  // namespace launcher
