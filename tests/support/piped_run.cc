/*
 * Starts pnscan with its output and errors on two pipes and reads them from the calling thread,
 * with no reader of its own. waitForLine takes output in blocks and hands it on line by line,
 * while errors are gathered only in waitForExit, which also reaps the child.
 */
#include "support/piped_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "support/child_process.h"

namespace pnscan::testing {
namespace {

using Clock = std::chrono::steady_clock;

int remainingMilliseconds(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  // Never below 0, because poll takes a negative timeout as waiting for ever.
  return static_cast<int>(std::max<std::int64_t>(0, left.count()));
}

}  // namespace

PipedRun::PipedRun(const std::filesystem::path& directory,
                   const std::vector<std::string>& arguments) {
  int out[2];
  int err[2];
  // Close-on-exec keeps these descriptors out of the new program; the copies dup2 makes on 1 and 2
  // do not carry the flag and stay open.
  if (::pipe2(out, O_CLOEXEC) || ::pipe2(err, O_CLOEXEC)) throw std::runtime_error("pipe failed");
  std::vector<std::string> argumentTexts = {PNSCAN_BINARY};
  argumentTexts.insert(argumentTexts.end(), arguments.begin(), arguments.end());
  // The texts must outlive the pointer arrays made from them, and both are ready before the fork.
  std::vector<std::string> environment = childEnvironment("xterm-256color", {});
  std::vector<char*> argv = execPointers(argumentTexts);
  std::vector<char*> envp = execPointers(environment);
  child_ = ::fork();
  if (child_ < 0) throw std::runtime_error("fork failed");
  if (child_ == 0) {
    const int input = ::open("/dev/null", O_RDONLY);
    if (input < 0 || ::dup2(input, 0) < 0 || ::dup2(out[1], 1) < 0 || ::dup2(err[1], 2) < 0 ||
        ::chdir(directory.c_str()) != 0) {
      ::_exit(127);
    }
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  output_ = out[0];
  errorPipe_ = err[0];
  ::fcntl(errorPipe_, F_SETFL, O_NONBLOCK);
}

PipedRun::~PipedRun() {
  // A reaped child's number may belong to another process by now, so only an unreaped one is
  // killed.
  if (!reaped_) {
    ::kill(child_, SIGKILL);
    ::waitpid(child_, nullptr, 0);
  }
  ::close(output_);
  ::close(errorPipe_);
}

std::optional<std::string> PipedRun::waitForLine(
    const std::function<bool(const std::string&)>& wanted, std::chrono::milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  for (;;) {
    // Lines behind the match stay in pending_ for the next call: with "a\nb\nc\n" and b wanted,
    // "c\n" is left. A line without its newline yet also waits there.
    for (std::size_t end; (end = pending_.find('\n')) != std::string::npos;) {
      lastLine_ = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      if (wanted(lastLine_)) return lastLine_;
    }
    pollfd wait{output_, POLLIN, 0};
    if (::poll(&wait, 1, remainingMilliseconds(deadline)) <= 0) return std::nullopt;
    char block[4096];
    const ssize_t count = ::read(output_, block, sizeof block);
    if (count <= 0) return std::nullopt;
    pending_.append(block, static_cast<std::size_t>(count));
  }
}

void PipedRun::sendSignal(int signal) { ::kill(child_, signal); }

int PipedRun::waitForExit(std::chrono::milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  int status = 0;
  while (!reaped_) {
    const pid_t done = ::waitpid(child_, &status, WNOHANG);
    if (done == child_) {
      reaped_ = true;
      break;
    }
    if (Clock::now() > deadline) return -1;
    // Errors are drained while waiting, since a child blocked on a full pipe would never exit.
    pollfd wait{errorPipe_, POLLIN, 0};
    ::poll(&wait, 1, 20);
    char block[4096];
    for (ssize_t count; (count = ::read(errorPipe_, block, sizeof block)) > 0;) {
      errors_.append(block, static_cast<std::size_t>(count));
    }
  }
  // Takes what the child wrote between the last read and its exit.
  char block[4096];
  for (ssize_t count; (count = ::read(errorPipe_, block, sizeof block)) > 0;) {
    errors_.append(block, static_cast<std::size_t>(count));
  }
  // A run ended by SIGTERM (15) gives 143.
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

}  // namespace pnscan::testing
