// The lock on a day's files: one run at a time changes a day, by holding the lock
// (flock) of its MM_DD.log, and earlier years' files of the day are moved into their
// year's folder under it before the day is changed.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "os/file.h"
#include "os/system.h"
#include "text/failure.h"
#include "text/text_rules.h"

namespace pnscan::daily {

// The day's lock not had in time: another run holds the day.
class DayLockTimeout : public Failure {
 public:
  using Failure::Failure;
};

// Whether `path` itself (not a link there) names the open file of `status`.
bool namesFile(os::System& system, const std::string& path, const os::FileStatus& status);

// "60.0" for a minute.
std::string secondsText(std::chrono::milliseconds time);

// MM_DD.log of `day` (made private, 0600, when missing; never through a link),
// locked, with earlier years' files of the day moved apart first. Waits up to
// `lockWait` for another run to let it go, telling `onWaiting` once; raises
// DayLockTimeout naming `logPath` when it is still held then.
os::File lockTheDay(os::System& system, const std::string& path, const std::string& logPath,
                    text::CalendarDate today, std::chrono::milliseconds lockWait,
                    const std::function<void()>& onWaiting);

// The day's file at `path` locked without waiting and without making it: nothing
// when there is none (or no regular file), or another run holds its lock.
std::optional<os::File> tryLockExistingDay(os::System& system, const std::string& path);

}  // namespace pnscan::daily
