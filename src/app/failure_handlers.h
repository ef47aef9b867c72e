// The two failure handlers: the setup dialog, in force while the configuration is
// read and the screen prepared (and run directly in setup mode), and the missing-log
// recovery, in force from the moment the log is opened to the end of the run. Each
// ends the run through finishRun; a failure inside either is not handled again.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "app/run_state.h"
#include "text/failure.h"

namespace pnscan::app {

// Shown in light red on row 15 whatever failed.
inline constexpr std::string_view kMissingLogMessage =
    "Either you specified an incorrect path to your log file or it doesn't EXIST";

// A failure inside the recovery: what failed there, and the failure that led into it,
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

// Closes the data slot, shows the message for the length of the pause, makes sure a
// log exists at logPath (created empty when missing, with the access of its
// directory; an existing one untouched), then finishRun. As the message names no
// cause, `cause` is then written to the error stream as one line. Raises Failure when
// the slot cannot be closed or the log cannot be opened for appending (it must be a
// regular file): a RecoveryFailure that carries `cause`, or the failure itself when
// it says the same.
void recoverMissingLog(RunState& run, const Failure& cause);

}  // namespace pnscan::app
