#include "daily/day_lock.h"

#include "os/system.h"
#include "record/earlier_years.h"

namespace pnscan::daily {
namespace {

// Opens the day's file and takes its lock, waiting up to `lockWait` for another run
// to end, and saying so once. A rotation that fails removes the day's file it made,
// so the lock is kept only on the file that the name still holds.
os::File lockDayFile(os::System& system, const std::string& path, const std::string& logPath,
                     std::chrono::milliseconds lockWait, const std::function<void()>& onWaiting) {
  const os::SteadyTime deadline = system.steadyNow() + lockWait;
  bool told = false;
  const auto timeout = [&] {
    return DayLockTimeout("cannot rotate " + logPath + ": another run has kept " + path +
                          " locked for " + secondsText(lockWait) + " seconds");
  };
  for (;;) {
    os::File file = system.openForAppendingAndReading(path, os::Links::refuse, 0600);
    if (!file.tryLock()) {
      if (!told && onWaiting) onWaiting();
      told = true;
      if (!system.lockBefore(file, deadline)) throw timeout();
    }
    if (namesFile(system, path, file.status())) return file;
    if (system.steadyNow() >= deadline) throw timeout();
  }
}

}  // namespace

bool namesFile(os::System& system, const std::string& path, const os::FileStatus& status) {
  const std::optional<os::FileStatus> atPath = system.linkStatusOf(path);
  return status.links > 0 && atPath && atPath->isSameFileAs(status);
}

std::string secondsText(std::chrono::milliseconds time) {
  return std::to_string(time.count() / 1000) + "." + std::to_string(time.count() % 1000 / 100);
}

os::File lockTheDay(os::System& system, const std::string& path, const std::string& logPath,
                    text::CalendarDate today, std::chrono::milliseconds lockWait,
                    const std::function<void()>& onWaiting) {
  // When MM_DD.log itself moved into its year's folder, the lock is taken again on
  // the new one.
  for (;;) {
    os::File file = lockDayFile(system, path, logPath, lockWait, onWaiting);
    if (!record::keepEarlierYearsApart(system, today) ||
        namesFile(system, path, file.status())) {
      return file;
    }
  }
}

std::optional<os::File> tryLockExistingDay(os::System& system, const std::string& path) {
  const std::optional<os::FileStatus> status = system.linkStatusOf(path);
  if (!status || !status->regular) return std::nullopt;
  os::File file = system.openForAppendingAndReading(path, os::Links::refuse, 0600);
  if (!file.tryLock() || !namesFile(system, path, file.status())) return std::nullopt;
  if (file.created()) {
    // Removed meanwhile and made again by this open: nothing to mend there.
    system.removeFile(path);
    return std::nullopt;
  }
  return file;
}

}  // namespace pnscan::daily
