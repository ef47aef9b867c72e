#include "daily/day_lock.h"

#include "os/system.h"
#include "record/earlier_years.h"

namespace pnscan::daily {
namespace {

// Opens the day's file and takes its lock, waiting up to `lockWait` for another run
// to end, and saying so once. A rotation that fails removes the day's file it made,
// so the lock is kept only on the file that the name still holds.
os::File lockDayFile(const std::string& path, const std::string& logPath,
                     std::chrono::milliseconds lockWait, const Note& onWaiting) {
  const auto deadline = std::chrono::steady_clock::now() + lockWait;
  bool told = false;
  const auto timeout = [&] {
    return DayLockTimeout("cannot rotate " + logPath + ": another run has kept " + path +
                          " locked for " + secondsText(lockWait) + " seconds");
  };
  for (;;) {
    os::File file = os::File::openForAppendingAndReading(path, os::Links::refuse, 0600);
    if (!file.tryLock()) {
      if (!told && onWaiting) {
        onWaiting("waiting up to " + secondsText(lockWait) +
                  " seconds for another run that holds " + path);
      }
      told = true;
      if (!os::RealSystem().lockBefore(file, deadline)) throw timeout();
    }
    if (namesFile(path, file.status())) return file;
    if (std::chrono::steady_clock::now() >= deadline) throw timeout();
  }
}

}  // namespace

bool namesFile(const std::string& path, const os::FileStatus& status) {
  const std::optional<os::FileStatus> atPath = os::linkStatusOf(path);
  return status.links > 0 && atPath && atPath->isSameFileAs(status);
}

std::string secondsText(std::chrono::milliseconds time) {
  return std::to_string(time.count() / 1000) + "." + std::to_string(time.count() % 1000 / 100);
}

os::File lockTheDay(const std::string& path, const std::string& logPath,
                    text::CalendarDate today, std::chrono::milliseconds lockWait,
                    const Note& onWaiting) {
  // When MM_DD.log itself moved into its year's folder, the lock is taken again on
  // the new one.
  for (;;) {
    os::File file = lockDayFile(path, logPath, lockWait, onWaiting);
    if (!record::keepEarlierYearsApart(today) || namesFile(path, file.status())) return file;
  }
}

std::optional<os::File> tryLockExistingDay(const std::string& path) {
  const std::optional<os::FileStatus> status = os::linkStatusOf(path);
  if (!status || !status->regular) return std::nullopt;
  os::File file = os::File::openForAppendingAndReading(path, os::Links::refuse, 0600);
  if (!file.tryLock() || !namesFile(path, file.status())) return std::nullopt;
  if (file.created()) {
    // Removed meanwhile and made again by this open: nothing to mend there.
    os::removeFile(path);
    return std::nullopt;
  }
  return file;
}

}  // namespace pnscan::daily
