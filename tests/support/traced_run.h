// Runs the built pnscan binary as runPnscan does, but under ptrace: its main thread
// (the one that rotates the log), or every thread it starts, stops at the end of each
// of its system calls until a test's condition holds there, and that thread then stays
// stopped, so that the test can signal the run, kill it or change its files at a point
// of its work that the test chooses, however fast or slow the machine is. Standard
// output and error go into memory files, which never fill up and need no reader while
// the run is stopped.
//
//   TracedRun run(directory.path(), {.arguments = {"B"}, .clock = kToday.clock()});
//   ASSERT_TRUE(run.stopWhen([&](const SystemCall&) { return sizeOf(day) > before; }));
//   run.signal(SIGKILL);
//   EXPECT_EQ(128 + SIGKILL, run.finish().exitStatus);
//
// A sanitized pnscan's leak check cannot run under ptrace: finish() lets every thread
// go untraced before the run can end.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "support/batch_run.h"

namespace pnscan::testing {

// A system call that has just returned in the traced run.
struct SystemCall {
  long number = -1;  // SYS_write and the like
  std::array<std::uint64_t, 6> arguments{};
  pid_t thread = -1;
  bool onMainThread = true;
};

class TracedRun {
 public:
  enum class Threads { main, all };

  // Starts the binary (`options.launcher` must be empty, `options.input` too: standard
  // input is at its end) and keeps it stopped before its first instruction. With
  // Threads::all every thread the run starts is traced too; the test process must
  // then have no other child until finish(). Throws std::runtime_error when the run
  // cannot be started or traced.
  TracedRun(const std::filesystem::path& directory, const RunOptions& options,
            Threads threads = Threads::main);
  // Kills the run when it still goes.
  ~TracedRun();
  TracedRun(const TracedRun&) = delete;
  TracedRun& operator=(const TracedRun&) = delete;

  // Lets the stopped run go on, one system call at a time, until `holds` is true at
  // the end of one; the thread that made it then stays stopped there (the others of
  // Threads::all go on). False when the run ended first.
  bool stopWhen(const std::function<bool(const SystemCall&)>& holds);

  // What the run's descriptor `descriptor` leads to, as /proc shows it.
  std::filesystem::path pathOf(std::uint64_t descriptor) const;

  // Sends `signal` to the stopped run: SIGKILL ends it at once; any other is taken
  // as the run goes on.
  void signal(int signal);

  // Lets the run go on untraced to its end and gives its status and output.
  RunResult finish();

  pid_t pid() const { return child_; }

 private:
  // Waits for the next stop of a traced thread, or the end of the run (false).
  bool waitForStop(pid_t& thread, int& status);
  // Resumes the thread from its stop, up to its next system call.
  void resume(pid_t thread, int signal);
  void collect(int status);

  pid_t child_ = -1;
  Threads threads_;
  pid_t stopped_ = -1;    // the thread held in its stop, when one is
  int output_ = -1;       // memory files
  int errors_ = -1;
  bool ended_ = false;
  std::map<pid_t, long> callOf_;  // every traced thread, with the call it is in
  std::map<pid_t, std::array<std::uint64_t, 6>> argumentsOf_;  // and that call's arguments
  RunResult result_;
};

}  // namespace pnscan::testing
