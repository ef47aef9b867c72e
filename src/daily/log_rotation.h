// Sets the day's log aside: its bytes go onto the end of MM_DD.log in the current
// directory, and the log is deleted only once that copy is complete on disk and the
// day's file is still the file at its name. The copy is made by the program itself:
// no command interpreter ever sees the log's path, so blanks, quotes and shell
// characters in it are only bytes of a file name. MM_DD.day beside it (day_index.h)
// says where each log of the day begins, so that the day can be scanned log by log.
//
// One run at a time changes a day's files: a rotation holds the lock (flock) of
// MM_DD.log from before it looks at the day until the object it returns goes, so the
// run that rotates also writes the day's MM_DD.scn under it.
//
// What is left on disk:
// - A failure before the copy (or of the copy, or of the delete) and SIGINT, SIGTERM,
//   SIGHUP or SIGQUIT during the copy: the log untouched, MM_DD.log cut back to its
//   former length (removed when this run made it), MM_DD.day as it was. Such a
//   signal that comes after the copy waits until the rotation is complete.
// - SIGKILL or a power cut before the delete: the copy so far in MM_DD.log and, in
//   MM_DD.day, MM_DD.log's former length; the next rotation of that day first cuts
//   MM_DD.log back to it when the log still holds those bytes, or, when the log is
//   gone (deleted after its copy was complete), keeps them as the day's last log.
// - A failure after the delete, while the lines a writer still added to the deleted
//   log are carried over: the copy in MM_DD.log, those lines given back to a log at
//   the log's path.
// - Earlier years' day's files are first moved into their year's folder
//   (earlier_years.h).
#pragma once

#include <chrono>
#include <cstddef>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "daily/day_index.h"
#include "os/clock.h"
#include "os/file.h"

namespace pnscan::daily {

// The longest log path a rotation accepts: the 105 bytes that a 124-byte copy command
// line ("copy ", the path, a blank, MM_DD.log, ">nul") has room for.
inline constexpr std::size_t kMaxLogPathLength = 105;

// How long a rotation waits for another run's rotation into the same day's file.
inline constexpr std::chrono::milliseconds kDayFileLockWait{60'000};

// The day as a rotating run finds it once it has set its log aside, or tried to.
struct RotatedDay {
  // MM_DD.log, open for reading and locked while this lives; none when the day's file
  // could not be had (its logs are then unknown).
  std::optional<os::File> dayFile;
  std::vector<LogRange> logs;  // the day's logs in it, in order, this run's last
  // The log, when this run did not set it aside and it is still at its path: the day
  // then goes on with it.
  std::optional<os::File> logLeft;
  // Why this run's log was not set aside; to be raised once the day's MM_DD.scn is
  // written.
  std::exception_ptr failure;
};

// Opens the log, takes the day's lock (telling `onWaiting` once, when it must wait
// for it, what it waits for; then waiting up to `lockWait`), keeps earlier years'
// files apart, undoes an interrupted rotation of the day, and sets the log aside.
// Names MM_DD.log and MM_DD.day from a fresh reading of `clock`. An empty log is left
// where it is: it adds nothing to the day. A log that is no regular file (a FIFO),
// and one whose path is longer than kMaxLogPathLength, is not set aside.
// Raises Failure when the log cannot be opened; every later failure is kept in the
// result, with the files as the header says.
RotatedDay rotateLog(const std::string& logPath, const os::Clock& clock,
                     const std::function<void(const std::string& note)>& onWaiting = {},
                     std::chrono::milliseconds lockWait = kDayFileLockWait);

}  // namespace pnscan::daily
