// Runs the built pnscan binary with standard output on a pipe that a test reads a
// line at a time while pnscan goes on (standard input /dev/null, standard error
// captured apart), for a run that ends only when it is told to.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pnscan::testing {

class PipedRun {
 public:
  // Starts the binary in `directory`; throws std::runtime_error when it cannot.
  PipedRun(const std::filesystem::path& directory, const std::vector<std::string>& arguments);
  // Kills the process when it still runs.
  ~PipedRun();
  PipedRun(const PipedRun&) = delete;
  PipedRun& operator=(const PipedRun&) = delete;

  // Reads lines until one for which `wanted` holds and returns it; nothing when the
  // output ends or `timeout` passes first. The last line read is kept in lastLine().
  std::optional<std::string> waitForLine(const std::function<bool(const std::string&)>& wanted,
                                         std::chrono::milliseconds timeout);
  const std::string& lastLine() const { return lastLine_; }
  void sendSignal(int signal);
  pid_t pid() const { return child_; }
  // The exit status (128 + the signal number when a signal ended it), with standard
  // error read to its end; -1 (after killing it) when it had not ended in `timeout`.
  int waitForExit(std::chrono::milliseconds timeout);
  const std::string& errors() const { return errors_; }

 private:
  pid_t child_ = -1;
  int output_ = -1;
  int errorPipe_ = -1;
  std::string pending_;
  std::string lastLine_;
  std::string errors_;
  bool reaped_ = false;
};

}  // namespace pnscan::testing
