// Runs the built pnscan binary as a person at a terminal would: on a pseudo-terminal
// of 25 rows by 80 columns (its controlling terminal, standard input and output),
// in a given directory, with standard error captured apart through a pipe. A reader
// thread collects everything pnscan writes and feeds it into a live VtermScreen, so
// pnscan never blocks on a full terminal while a test waits.
//
//   ScratchDirectory directory;                        // support/batch_run.h
//   PtySession session(directory.path(), {.arguments = {"C"}});
//   ASSERT_TRUE(session.waitForOutput("path"));        // bytes seen on the terminal
//   session.send("pn.log\r");                          // keys, as typed
//   ASSERT_TRUE(session.waitForScreen([](const VtermScreen& s) {
//     return s.rowText(12).find("Y/N") != std::string::npos; }));
//   EXPECT_EQ(0, session.waitForExit());
//   VtermScreen report;                                // the screen before the end
//   report.feed(beforeFinalClear(session.output()));
//
// The environment is a small clean one: PATH, LANG=C.UTF-8, TERM=xterm-256color and
// PNSCAN_PAUSE=0 (no pause), plus `environment` (which may override them) minus
// `unset`. A test that reads the screen while the pause lasts sets PNSCAN_PAUSE.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/vterm_screen.h"

namespace pnscan::testing {

struct PtyOptions {
  std::vector<std::string> arguments;
  std::map<std::string, std::string> environment;  // added to the clean environment
  std::vector<std::string> unset;                  // names taken out of it
  std::string clock;  // a TestDay's clock() for the run; empty: the test's own
  int rows = 25;
  int columns = 80;
  std::string binary = PNSCAN_BINARY;
};

inline constexpr std::chrono::milliseconds kPtyTimeout{20000};

class PtySession {
 public:
  // Starts the binary at once; throws std::runtime_error when it cannot be started.
  PtySession(const std::filesystem::path& directory, const PtyOptions& options);
  // Kills the process when it still runs.
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Writes `keys` to the terminal as typed (Enter is "\r"; the terminal's line
  // discipline does what it is set to do with them, echo included).
  void send(std::string_view keys);
  // Types `keys` into pnscan's line editor: waits until the terminal is in raw mode
  // (set just after the prompt is shown), so that the terminal neither echoes nor
  // edits them, then sends them. Throws std::runtime_error when raw mode never comes.
  void type(std::string_view keys);
  // Sends a signal to the process.
  void sendSignal(int signal);
  // Gives the terminal a new size, as a window resized; the terminal sends pnscan
  // SIGWINCH. The emulator that reads its screen keeps its own 25 by 80 cells.
  void resize(int rows, int columns);
  // Whether the process has stopped (SIGSTOP): state T in /proc/PID/stat.
  bool hasStopped() const;
  // Closes the terminal's master side, as a terminal emulator closed with its window:
  // the terminal hangs up (SIGHUP to pnscan, its controlling process), and reads and
  // writes of it fail from then on. The output read so far stays.
  void hangUp();

  // True once `text` has appeared in the output (anywhere from `from` on); false when
  // the timeout passes or the terminal closes first.
  bool waitForOutput(std::string_view text, std::chrono::milliseconds timeout = kPtyTimeout,
                     std::size_t from = 0);
  // True once `text` has appeared on standard error; false when the timeout passes or
  // the process has ended first.
  bool waitForErrors(std::string_view text, std::chrono::milliseconds timeout = kPtyTimeout);
  // True once `ready` holds for the live screen (checked after every piece of output).
  bool waitForScreen(const std::function<bool(const VtermScreen&)>& ready,
                     std::chrono::milliseconds timeout = kPtyTimeout);
  // Runs `look` on the live screen as it is now.
  void inspectScreen(const std::function<void(const VtermScreen&)>& look);

  // Waits until the process has ended and its terminal and standard error have been
  // read to the end. Returns the exit status, 128 + the signal number when a signal
  // ended it, or -1 (after killing it) when it had not ended within `timeout`.
  int waitForExit(std::chrono::milliseconds timeout = kPtyTimeout);

  // Every byte written to the terminal so far.
  std::string output() const;
  // Every byte written to standard error so far.
  std::string errors() const;
  pid_t pid() const { return child_; }
  // The terminal's mode (termios) as it is now; also after the process has ended,
  // as pnscan left it. Throws std::runtime_error when it cannot be read.
  termios terminalMode() const;
  // True once the terminal's echo is off, as pnscan's line editor sets it just after
  // it shows a prompt; keys sent from then on reach the editor, not the terminal's
  // own line editing. False when that does not happen within `timeout`.
  bool waitForRawMode(std::chrono::milliseconds timeout = kPtyTimeout) const;

 private:
  void readLoop();
  // True once `text` is in `read` (output_ or errors_) from `from` on; false when the
  // timeout passes or the terminal and standard error have closed first.
  bool waitForText(const std::string& read, std::string_view text,
                   std::chrono::milliseconds timeout, std::size_t from);

  pid_t child_ = -1;
  int master_ = -1;
  int errorPipe_ = -1;
  int exitStatus_ = -1;
  bool reaped_ = false;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::string output_;
  std::string errors_;
  bool closed_ = false;  // terminal and standard error both read to their end
  bool stopping_ = false;
  bool hangUpAsked_ = false;  // the reader closes the master and sets master_ to -1
  VtermScreen screen_;
  std::thread reader_;
};

}  // namespace pnscan::testing
