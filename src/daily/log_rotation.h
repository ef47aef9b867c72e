// Sets the day's log aside: its bytes go onto the end of MM_DD.log in the current
// directory, and the log is deleted only once that copy is complete on disk. The copy
// is made by the program itself: no command interpreter ever sees the log's path, so
// blanks, quotes and shell characters in it are only bytes of a file name.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "os/clock.h"

namespace pnscan::daily {

// The longest copy command text a rotation may form.
inline constexpr std::size_t kMaxCopyCommandLength = 124;

// "copy " + logPath + " " + rotatedName + ">nul". Only its length matters: it bounds the
// log paths a rotation accepts (105 bytes with a 9-byte rotated name).
std::string copyCommandText(std::string_view logPath, std::string_view rotatedName);

// Appends the log's bytes to the day's file, makes them durable, deletes the log, and
// then carries over whatever a writer still added to the log before it was deleted.
// An existing day's file is kept and grows by the log.
// Raises Failure. A failure before the delete leaves the log untouched and the day's file
// as it was (cut back to its former length, or removed again when this call created it).
// When the delete itself fails, both files remain: the copy and the log.
void moveLogInto(const std::string& logPath, const std::string& dayFilePath);

// Names the rotated log MM_DD.log from a fresh reading of `clock`, refuses a log path
// whose copy command would exceed kMaxCopyCommandLength before touching anything, and
// moves the log there. Raises Failure as moveLogInto does.
void rotateLog(const std::string& logPath, const os::Clock& clock);

}  // namespace pnscan::daily
