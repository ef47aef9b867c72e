// The failure handlers: the setup dialog, in force while the configuration is read
// and the screen prepared (and run directly in setup mode), and, from the moment the
// log is opened to the end of the run, the missing-log recovery for a log that
// cannot be found or opened and a plain end for every other failure. Each ends the
// run through finishRun; a failure inside any of them is not handled again.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "app/run_state.h"
#include "text/failure.h"

namespace pnscan::app {

// Shown in light red on row 15 when the log cannot be found or opened.
inline constexpr std::string_view kMissingLogMessage =
    "Either you specified an incorrect path to your log file or it doesn't EXIST";

// A failure inside a handler: what failed there, and the failure that led into it,
// which is told first.
class RecoveryFailure : public Failure {
 public:
  RecoveryFailure(const std::string& description, std::string cause)
      : Failure(description), cause_(std::move(cause)) {}
  const std::string& cause() const { return cause_; }

 private:
  std::string cause_;
};

// Runs the setup dialog, which writes a new PNSCAN.CFG, then finishRun with the
// dialog's closing lines (the file written, and a log not there yet). When it
// runs because PNSCAN.CFG could not be read and nobody is there to answer (as under
// a scheduler), raises Failure "PNSCAN.CFG in DIR is missing or incomplete; run
// "pnscan C" there" instead of the keyboard's own.
void runSetupHandler(RunState& run);

// Makes an empty log at `logPath` when no file is there (through a symbolic link
// there, which the configuration may name on purpose), with the read and write bits
// of the directory it stands in and, where this process may give them, the
// directory's owner and group, so that a mail processor that runs as another user
// than pnscan may still write it. A file that is there is not touched. Raises
// Failure when it cannot be made.
void makeLogIfMissing(os::System& system, const std::string& logPath, os::DataSlot& dataSlot);

// Closes the data slot, shows the message for the length of the pause, makes the
// log when it is missing (makeLogIfMissing), then finishRun. As the message names no
// cause, `cause` is then written to the error stream as one line. Raises Failure when
// the slot cannot be closed or the log cannot be made: a RecoveryFailure that
// carries `cause`, or the failure itself when it says the same.
void recoverMissingLog(RunState& run, const Failure& cause);

// Ends the run after a failure that is not the log's path: finishRun, then `cause`
// on the error stream as one line. Raises as recoverMissingLog does when the data
// slot cannot be closed.
void endWithFailure(RunState& run, const Failure& cause);

}  // namespace pnscan::app
