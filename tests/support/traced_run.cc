#include "support/traced_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/child_process.h"

namespace pnscan::testing {
namespace {

int memoryFile(const char* name) {
  const int file = ::memfd_create(name, MFD_CLOEXEC);
  if (file < 0) throw std::runtime_error(std::string("memfd_create: ") + std::strerror(errno));
  return file;
}

std::string bytesOf(int file) {
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::pread(file, buffer, sizeof buffer, static_cast<off_t>(bytes.size()));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return bytes;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
}

void trace(__ptrace_request request, pid_t thread, void* address, long data, const char* what) {
  if (::ptrace(request, thread, address, data) != 0) {
    throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
  }
}

// The signal a stop hands over to its thread when the thread goes on: that of a
// signal's delivery, none for a system call, an event or a new thread's first stop.
int signalOf(int status, bool newThread) {
  const int stop = WSTOPSIG(status);
  if (newThread || stop == (SIGTRAP | 0x80) || status >> 16 != 0) return 0;
  return stop;
}

}  // namespace

TracedRun::TracedRun(const std::filesystem::path& directory, const RunOptions& options,
                     Threads threads)
    : threads_(threads) {
  if (!options.launcher.empty() || !options.input.empty()) {
    throw std::invalid_argument("a traced run takes neither a launcher nor input");
  }
  output_ = memoryFile("pnscan-output");
  errors_ = memoryFile("pnscan-errors");
  int input[2];
  if (::pipe2(input, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  std::vector<std::string> argumentTexts = {options.binary};
  argumentTexts.insert(argumentTexts.end(), options.arguments.begin(), options.arguments.end());
  std::vector<std::string> environment =
      childEnvironment("dumb", options.environment, options.unset, options.clock);
  std::vector<char*> argv = execPointers(argumentTexts);
  std::vector<char*> envp = execPointers(environment);

  child_ = ::fork();
  if (child_ == 0) {
    ::dup2(input[0], 0);
    ::dup2(output_, 1);
    ::dup2(errors_, 2);
    ::signal(SIGPIPE, SIG_DFL);
    if (::chdir(directory.c_str()) != 0) ::_exit(126);
    if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(125);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(input[0]);
  ::close(input[1]);
  if (child_ < 0) throw std::runtime_error("fork failed");
  callOf_[child_] = -1;
  // The run stops with SIGTRAP once execve has loaded the binary.
  pid_t thread = 0;
  int status = 0;
  if (!waitForStop(thread, status) || WSTOPSIG(status) != SIGTRAP) {
    throw std::runtime_error("pnscan could not be started under ptrace: status " +
                             std::to_string(result_.exitStatus));
  }
  stopped_ = child_;
  // The run is killed should the test end before it; an exec of its own is no signal.
  long settings = PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL | PTRACE_O_TRACEEXEC;
  if (threads_ == Threads::all) settings |= PTRACE_O_TRACECLONE;
  trace(PTRACE_SETOPTIONS, child_, nullptr, settings, "PTRACE_SETOPTIONS");
}

TracedRun::~TracedRun() {
  if (!ended_) {
    ::kill(child_, SIGKILL);
    int status = 0;
    while (::waitpid(child_, &status, __WALL) < 0 && errno == EINTR) {
    }
  }
  ::close(output_);
  ::close(errors_);
}

bool TracedRun::waitForStop(pid_t& thread, int& status) {
  for (;;) {
    thread = ::waitpid(threads_ == Threads::all ? -1 : child_, &status, __WALL);
    if (thread < 0 && errno == EINTR) continue;
    if (thread < 0) throw std::runtime_error(std::string("waitpid: ") + std::strerror(errno));
    if (WIFSTOPPED(status)) return true;
    callOf_.erase(thread);
    if (thread != child_) continue;  // a thread of the run ended
    collect(status);
    return false;
  }
}

void TracedRun::resume(pid_t thread, int signal) {
  // A thread that a SIGKILL has taken meanwhile cannot be resumed, nor need be.
  if (::ptrace(PTRACE_SYSCALL, thread, nullptr, signal) != 0 && errno != ESRCH) {
    throw std::runtime_error(std::string("PTRACE_SYSCALL: ") + std::strerror(errno));
  }
}

void TracedRun::collect(int status) {
  ended_ = true;
  stopped_ = -1;
  result_.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool TracedRun::stopWhen(const std::function<bool(const SystemCall&)>& holds) {
  if (ended_) return false;
  resume(stopped_, 0);
  stopped_ = -1;
  for (;;) {
    pid_t thread = 0;
    int status = 0;
    if (!waitForStop(thread, status)) return false;
    const bool newThread = !callOf_.contains(thread);
    if (newThread) callOf_[thread] = -1;
    if (!newThread && WSTOPSIG(status) == (SIGTRAP | 0x80)) {
      __ptrace_syscall_info info{};
      if (::ptrace(PTRACE_GET_SYSCALL_INFO, thread, reinterpret_cast<void*>(sizeof info),
                   &info) <= 0) {
        throw std::runtime_error(std::string("PTRACE_GET_SYSCALL_INFO: ") + std::strerror(errno));
      }
      if (info.op == PTRACE_SYSCALL_INFO_ENTRY) {
        callOf_[thread] = static_cast<long>(info.entry.nr);
        argumentsOf_[thread] = {info.entry.args[0], info.entry.args[1], info.entry.args[2],
                            info.entry.args[3], info.entry.args[4], info.entry.args[5]};
      }
      if (info.op == PTRACE_SYSCALL_INFO_EXIT &&
          holds({.number = callOf_[thread],
                 .arguments = argumentsOf_[thread],
                 .thread = thread,
                 .onMainThread = thread == child_})) {
        stopped_ = thread;
        return true;
      }
    }
    resume(thread, signalOf(status, newThread));
  }
}

std::filesystem::path TracedRun::pathOf(std::uint64_t descriptor) const {
  std::error_code error;
  return std::filesystem::read_symlink(
      "/proc/" + std::to_string(child_) + "/fd/" + std::to_string(descriptor), error);
}

void TracedRun::signal(int signal) {
  if (ended_) return;
  ::kill(child_, signal);
  if (signal != SIGKILL) return;
  // Gone at once, its descriptors and locks with it.
  pid_t thread = 0;
  int status = 0;
  while (waitForStop(thread, status)) {
  }
}

RunResult TracedRun::finish() {
  // Every traced thread is let go at its next stop, the held one at once.
  if (!ended_ && stopped_ > 0) {
    if (::ptrace(PTRACE_DETACH, stopped_, nullptr, 0) != 0 && errno != ESRCH) {
      throw std::runtime_error(std::string("PTRACE_DETACH: ") + std::strerror(errno));
    }
    callOf_.erase(stopped_);
    stopped_ = -1;
  }
  // Every other traced thread, and every one it started meanwhile, is let go at its
  // next stop, until the run ends.
  while (threads_ == Threads::all && !ended_) {
    pid_t thread = 0;
    int status = 0;
    if (!waitForStop(thread, status)) break;
    const bool newThread = !callOf_.contains(thread);
    ::ptrace(PTRACE_DETACH, thread, nullptr, signalOf(status, newThread));
    callOf_.erase(thread);
  }
  while (!ended_) {
    int status = 0;
    if (::waitpid(child_, &status, 0) == child_) {
      collect(status);
    } else if (errno != EINTR) {
      throw std::runtime_error(std::string("waitpid: ") + std::strerror(errno));
    }
  }
  result_.output = bytesOf(output_);
  result_.errors = bytesOf(errors_);
  return result_;
}

}  // namespace pnscan::testing
