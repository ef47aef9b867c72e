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

void trace(__ptrace_request request, pid_t child, void* address, long data, const char* what) {
  if (::ptrace(request, child, address, data) != 0) {
    throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
  }
}

}  // namespace

TracedRun::TracedRun(const std::filesystem::path& directory, const RunOptions& options) {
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
  // The run stops with SIGTRAP once execve has loaded the binary.
  int status = 0;
  if (!waitForStop(status) || WSTOPSIG(status) != SIGTRAP) {
    throw std::runtime_error("pnscan could not be started under ptrace: status " +
                             std::to_string(result_.exitStatus));
  }
  // The run is killed should the test end before it; an exec of its own is no signal.
  trace(PTRACE_SETOPTIONS, child_, nullptr,
        PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL | PTRACE_O_TRACEEXEC, "PTRACE_SETOPTIONS");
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

bool TracedRun::waitForStop(int& status) {
  for (;;) {
    const pid_t got = ::waitpid(child_, &status, __WALL);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw std::runtime_error(std::string("waitpid: ") + std::strerror(errno));
    if (WIFSTOPPED(status)) return true;
    collect(status);
    return false;
  }
}

void TracedRun::collect(int status) {
  ended_ = true;
  result_.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool TracedRun::stopWhen(const std::function<bool(long systemCall)>& holds) {
  long call = -1;
  int deliver = 0;
  while (!ended_) {
    trace(PTRACE_SYSCALL, child_, nullptr, deliver, "PTRACE_SYSCALL");
    deliver = 0;
    int status = 0;
    if (!waitForStop(status)) return false;
    const int stop = WSTOPSIG(status);
    if (stop == (SIGTRAP | 0x80)) {
      __ptrace_syscall_info info{};
      if (::ptrace(PTRACE_GET_SYSCALL_INFO, child_, reinterpret_cast<void*>(sizeof info),
                   &info) <= 0) {
        throw std::runtime_error(std::string("PTRACE_GET_SYSCALL_INFO: ") + std::strerror(errno));
      }
      if (info.op == PTRACE_SYSCALL_INFO_ENTRY) call = static_cast<long>(info.entry.nr);
      if (info.op == PTRACE_SYSCALL_INFO_EXIT && holds(call)) return true;
    } else if (status >> 16 == 0) {
      deliver = stop;  // a signal for the run: it gets it as it would untraced
    }
  }
  return false;
}

void TracedRun::signal(int signal) {
  if (ended_) return;
  ::kill(child_, signal);
  if (signal != SIGKILL) return;
  // Gone at once, its descriptors and locks with it.
  int status = 0;
  while (waitForStop(status)) {
  }
}

RunResult TracedRun::finish() {
  if (!ended_) {
    if (::ptrace(PTRACE_DETACH, child_, nullptr, 0) != 0 && errno != ESRCH) {
      throw std::runtime_error(std::string("PTRACE_DETACH: ") + std::strerror(errno));
    }
    int status = 0;
    while (waitForStop(status)) {
    }
  }
  result_.output = bytesOf(output_);
  result_.errors = bytesOf(errors_);
  return result_;
}

}  // namespace pnscan::testing
