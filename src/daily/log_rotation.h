// Sets the day's log aside: its bytes go onto the end of MM_DD.log in the current
// directory, and the log is deleted only once that copy is complete on disk and the
// day's file is still the file at its name. The copy is made by the program itself:
// no command interpreter ever sees the log's path, so blanks, quotes and shell
// characters in it are only bytes of a file name. MM_DD.day beside it (day_index.h)
// names the log and says where each log of the day begins, so that the day can be
// scanned log by log (day_logs.h).
//
// One run at a time changes a day's files: a rotation holds the lock of MM_DD.log
// (day_lock.h) from before it looks at the day until the object it returns goes, so
// the run that rotates also writes the day's MM_DD.scn under it. Before it takes
// today's lock, it mends every day's rotation that was cut short.
//
// What is left on disk:
// - A failure or a signal during the copy, before or after the delete, and SIGKILL
//   or a power cut at any step: as rotation_protocol.h says, step by step. In short,
//   before the delete the log stays whole and MM_DD.log goes back to its former
//   length (so too when a read lease shows a writer of any user holding the log open
//   for writing); after it, the log's bytes are the day's, and lines a writer added
//   meanwhile are carried over or given back to a new log at the log's path.
// - A rotation cut short that cannot be mended (its day's file may not be opened,
//   the directory cannot be read): told, and the log left where it is.
// - A damaged MM_DD.day (a regular file whose text does not read): kept beside as
//   MM_DD.day.damaged, MM_DD.log read as one log, a new index written. One that is no
//   regular file: left untouched, MM_DD.log read as one log, the log set aside
//   without a journal.
// - Earlier years' day's files are first mended, then moved into their year's folder
//   (earlier_years.h).
#pragma once

#include <chrono>
#include <cstddef>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "daily/day_lock.h"
#include "os/clock.h"
#include "os/file.h"
#include "os/system.h"
#include "record/day_index.h"

namespace pnscan::daily {

// The longest log path a rotation accepts, in bytes. pnscan copies the log itself, so
// no command line bounds the path; the limit stays because the day's records keep to
// it: every MM_DD.day names its log by a path of at most this length, and a
// configuration whose log is rotated today is rotated on every later day as well.
inline constexpr std::size_t kMaxLogPathLength = 105;

// Called with a note for the run's error stream (a wait, a mend).
using Note = std::function<void(const std::string& note)>;

// How long a rotation waits for another run's rotation into the same day's file.
inline constexpr std::chrono::milliseconds kDayFileLockWait{60'000};

// The day as a rotating run finds it once it has set its log aside, or tried to.
struct RotatedDay {
  // MM_DD.log, open for reading and locked while this lives; when another run kept
  // the day's lock, read without it as it stands; none when the day's file could not
  // be had (its logs are then unknown).
  std::optional<os::File> dayFile;
  std::vector<record::LogRange> logs;  // the day's logs in it, in order, this run's last
  // The log, when this run did not set it aside and it is still at its path: the day
  // then goes on with it.
  std::optional<os::File> logLeft;
  // No log at its path, where the day's record shows it set aside by pnscan (by an
  // earlier run, or by the run this one waited for): nothing new, the day as it
  // stands, and an empty log to be made for the mail processor.
  bool nothingNew = false;
  // Why this run's log was not set aside, or what was wrong with the day's index;
  // to be raised once the day's MM_DD.scn is written.
  std::exception_ptr failure;
};

// Opens the log, mends every day's interrupted rotation, takes today's lock (telling
// `onNote` once, when it must wait for it, what it waits for; then waiting up to
// `lockWait`), keeps earlier years' files apart, and sets the log aside. `start` is
// the moment the run began: its date names MM_DD.log and MM_DD.day. An empty log is
// left where it is: it adds nothing to the day. A log that is no regular file (a
// FIFO), a symbolic link, one whose path is longer than kMaxLogPathLength, and any
// log while a rotation cut short could not be mended (its bytes could then be in two
// days' files), is scanned but not set aside. Raises MissingLogFailure when the log cannot be found
// or opened and the day's record does not show it set aside; every later failure is
// kept in the result, with the files as the header says.
RotatedDay rotateLog(os::System& system, const std::string& logPath, const os::LocalTime& start,
                     const Note& onNote = {},
                     std::chrono::milliseconds lockWait = kDayFileLockWait);

}  // namespace pnscan::daily
