#include "support/batch_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <iostream>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <stdexcept>

#include "support/child_process.h"

namespace pnscan::testing {

namespace {

// Feeds `input` to `inFd` and collects both output descriptors until they close.
void exchange(int inFd, int outFd, int errFd, const std::string& input, RunResult& result) {
  std::size_t written = 0;
  if (input.empty()) {
    ::close(inFd);
    inFd = -1;
  }
  char buffer[65536];
  while (outFd >= 0 || errFd >= 0) {
    pollfd fds[3] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}, {inFd, POLLOUT, 0}};
    if (::poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("poll failed");
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].revents == 0) continue;
      const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        (i == 0 ? result.output : result.errors).append(buffer, static_cast<std::size_t>(got));
      } else {
        ::close(fds[i].fd);
        (i == 0 ? outFd : errFd) = -1;
      }
    }
    if (inFd >= 0 && fds[2].revents != 0) {
      const ssize_t put = ::write(inFd, input.data() + written, input.size() - written);
      if (put > 0) written += static_cast<std::size_t>(put);
      if (put <= 0 || written == input.size()) {
        ::close(inFd);
        inFd = -1;
      }
    }
  }
  if (inFd >= 0) ::close(inFd);
}

}  // namespace

RunResult runPnscan(const std::filesystem::path& directory, const RunOptions& options) {
  int in[2], out[2], err[2];
  if (::pipe2(in, O_CLOEXEC) || ::pipe2(out, O_CLOEXEC) || ::pipe2(err, O_CLOEXEC)) {
    throw std::runtime_error("pipe failed");
  }
  std::vector<std::string> argumentTexts = options.launcher;
  argumentTexts.push_back(options.binary);
  argumentTexts.insert(argumentTexts.end(), options.arguments.begin(), options.arguments.end());
  std::vector<std::string> environment = childEnvironment("dumb", options.environment, options.unset, options.clock);
  std::vector<char*> argv = execPointers(argumentTexts);
  std::vector<char*> envp = execPointers(environment);

  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    ::signal(SIGPIPE, SIG_DFL);
    if (::chdir(directory.c_str()) != 0) ::_exit(126);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  RunResult result;
  ::signal(SIGPIPE, SIG_IGN);
  exchange(in[1], out[0], err[0], options.input, result);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

std::vector<std::string> unprivilegedLauncher() {
  if (::geteuid() != 0) return {};
  return {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"};
}

UnprivilegedCase::UnprivilegedCase() {
  std::filesystem::permissions(scratch_.path(), std::filesystem::perms(0755));
  std::filesystem::copy_file(PNSCAN_BINARY, scratch_ / "pnscan");
  std::filesystem::permissions(scratch_ / "pnscan", std::filesystem::perms(0755));
  std::filesystem::create_directory(run());
}

void UnprivilegedCase::writeShared(const std::filesystem::path& path,
                                   const std::string& bytes) const {
  writeFileBytes(path, bytes);
  std::filesystem::permissions(path, std::filesystem::perms(0666));
}

RunResult UnprivilegedCase::batchRun(const std::string& clock) const {
  return runPnscan(run(), {.arguments = {"B"},
                           .clock = clock,
                           .binary = binary(),
                           .launcher = unprivilegedLauncher()});
}

}  // namespace pnscan::testing

namespace pnscan::testing {

bool batchRunAs(const ScratchDirectory& directory, const std::string& log, const std::string& name,
                const TestDay& day) {
  writeFileBytes(directory / "pn.log", log);
  writeConfiguration(directory.path(), "pn.log");
  const RunResult result = runPnscan(directory.path(), {.arguments = {"B"}, .clock = day.clock()});
  if (result.exitStatus != 0) {
    std::cerr << "pnscan B: " << result.exitStatus << " " << result.errors;
    return false;
  }
  std::filesystem::rename(directory / day.fileName(".scn"), directory / name);
  return true;
}

void setModified(const std::filesystem::path& path, int year, unsigned month, unsigned day) {
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = static_cast<int>(month) - 1;
  local.tm_mday = static_cast<int>(day);
  local.tm_hour = 12;
  local.tm_isdst = -1;
  const auto noon = std::chrono::system_clock::from_time_t(std::mktime(&local));
  std::filesystem::last_write_time(path, std::chrono::file_clock::from_sys(noon));
}

void setModifiedAgedFor(const std::filesystem::path& path, const TestDay& runDay,
                        const TestDay& changed) {
  const TestDay onTheFileSystem = TestDay().plus(-runDay.daysSince(changed));
  setModified(path, onTheFileSystem.year(), onTheFileSystem.month(), onTheFileSystem.day());
}

}  // namespace pnscan::testing
