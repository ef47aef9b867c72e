// Mending a rotation that SIGKILL or a power cut ended: MM_DD.day still holds its
// journal ("rotating FORMER-LENGTH DEVICE INODE"), MM_DD.log the copy so far. The
// bytes past the former length are cut back while the log (the same file) still
// holds them all, and otherwise kept as the day's last log, since the log was
// deleted only once they were complete. Every rotating run mends every day of the
// current directory before it sets its log aside, so that no byte is ever in two
// days' logs, whichever day the next run comes on.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "daily/day_lock.h"
#include "os/file.h"
#include "record/day_index.h"
#include "text/text_rules.h"

namespace pnscan::daily {

// What a mend did to a day's file.
struct Mend {
  enum class Kind { none, takenBack, kept };
  Kind kind = Kind::none;
  std::uint64_t bytes = 0;
};

// Undoes the journal of `index` on the locked day's file `day`, with `log` the log at
// the configured path (none when there is none), and records the day at `indexPath`
// (removed when it would name no log). The index is left without a journal.
Mend undoInterruptedRotation(record::DayIndex& index, os::File& day, const os::File* log,
                             const std::string& indexPath);

// The note a mend gives on the run's error stream: "mended the rotation of 03_10 that
// was cut short: 84279296 bytes taken back from 03_10.log".
std::string mendNote(const std::string& dayPath, const Mend& mend);

// Mends every day's file of the current directory whose index holds a journal, each
// under its day's lock taken without waiting (a day whose lock is held is left: its
// run is still going); a day whose copy was kept has its MM_DD.scn written again
// from its logs. The mended day's files keep their last change times, so that the
// year they belong to stays theirs. Tells each mend to `onNote`; never raises: a
// day that cannot be mended is left for a later run.
void mendEveryDay(const os::File* log, const Note& onNote) noexcept;

}  // namespace pnscan::daily
