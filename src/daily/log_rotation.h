// Sets the day's log aside: its bytes go onto the end of MM_DD.log in the current
// directory, and the log is deleted only once that copy is complete on disk and the
// day's file is still the file at its name. The copy is made by the program itself:
// no command interpreter ever sees the log's path, so blanks, quotes and shell
// characters in it are only bytes of a file name. One rotation at a time writes a
// day's file: it holds the file's lock from before the copy until after the delete.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "os/clock.h"

namespace pnscan::daily {

// The longest log path a rotation accepts: the 105 bytes that a 124-byte copy command
// line ("copy ", the path, a blank, MM_DD.log, ">nul") has room for.
inline constexpr std::size_t kMaxLogPathLength = 105;

// How long a rotation waits for another run's rotation into the same day's file.
inline constexpr std::chrono::milliseconds kDayFileLockWait{60'000};

// Appends the log's bytes to the day's file, makes them durable, deletes the log, and
// then carries over whatever a writer still added to the log before it was deleted.
// An existing day's file is kept and grows by the log; a new one gets the log's
// permission bits and, where this process may give them, its owner and group.
// Only regular files are taken: a day's file that is a symbolic link, a FIFO or a
// device, or a log that is not a regular file, is refused before anything is written.
// Waits up to `lockWait` while another rotation holds the day's file, and refuses a log
// that that rotation moved away meanwhile.
// Raises Failure. A failure before the delete leaves the log untouched and the day's file
// as it was (cut back to its former length, or removed again when this call created it).
// When the delete itself fails, both files remain: the copy and the log.
void moveLogInto(const std::string& logPath, const std::string& dayFilePath,
                 std::chrono::milliseconds lockWait = kDayFileLockWait);

// Names the rotated log MM_DD.log from a fresh reading of `clock`, refuses a log path
// longer than kMaxLogPathLength before touching anything, and moves the log there.
// Raises Failure as moveLogInto does.
void rotateLog(const std::string& logPath, const os::Clock& clock);

}  // namespace pnscan::daily
