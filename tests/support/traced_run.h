// Runs the built pnscan binary as runPnscan does, but under ptrace: its main thread
// (the one that rotates the log) stops at the end of each of its system calls until
// a test's condition holds there, and then stays stopped, so that the test can
// signal it, kill it or change its files at a point of its work that the test
// chooses, however fast or slow the machine is. Standard output and error go into
// memory files, which never fill up and need no reader while the run is stopped.
//
//   TracedRun run(directory.path(), {.arguments = {"B"}, .clock = kToday.clock()});
//   ASSERT_TRUE(run.stopWhen([&](long) { return sizeOf(day) > before; }));  // a piece copied
//   run.signal(SIGKILL);
//   EXPECT_EQ(128 + SIGKILL, run.finish().exitStatus);
//
// A sanitized pnscan's leak check cannot run under ptrace: finish() lets the run go
// untraced before it can end.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>

#include "support/batch_run.h"

namespace pnscan::testing {

class TracedRun {
 public:
  // Starts the binary (`options.launcher` must be empty, `options.input` too: standard
  // input is at its end) and keeps it stopped before its first instruction. Throws
  // std::runtime_error when it cannot be started or traced.
  TracedRun(const std::filesystem::path& directory, const RunOptions& options);
  // Kills the run when it still goes.
  ~TracedRun();
  TracedRun(const TracedRun&) = delete;
  TracedRun& operator=(const TracedRun&) = delete;

  // Lets the stopped run go on, one system call at a time, until `holds` is true at
  // the end of one (given that call's number, SYS_write and the like); the run then
  // stays stopped there. False when the run ended first.
  bool stopWhen(const std::function<bool(long systemCall)>& holds);

  // Sends `signal` to the stopped run: SIGKILL ends it at once; any other is taken
  // as the run goes on.
  void signal(int signal);

  // Lets the run go on untraced to its end and gives its status and output.
  RunResult finish();

  pid_t pid() const { return child_; }

 private:
  // Waits for the next stop or the end of the run; false when it ended.
  bool waitForStop(int& status);
  void collect(int status);

  pid_t child_ = -1;
  int output_ = -1;  // memory files
  int errors_ = -1;
  bool ended_ = false;
  RunResult result_;
};

}  // namespace pnscan::testing
