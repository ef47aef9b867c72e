// Last year's files of a day kept apart from this year's. The day's files (MM_DD.scn,
// MM_DD.log, MM_DD.day) carry no year in their names; before a batch run writes a
// day's files, those of them that belong to an earlier year (text/day_year.h) are
// moved, unchanged, into a folder named by their year beside them: 2025/12_24.scn.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "os/system.h"
#include "record/day_index.h"
#include "text/day_name.h"
#include "text/text_rules.h"

namespace pnscan::record {

// The extensions of a day's files, in the order they are set apart.
inline constexpr std::string_view kDayFileExtensions[] = {
    text::kStatisticsExtension, text::kRotatedLogExtension, kDayIndexExtension};

// The year of the day's file at `path` (one named for today) when it is a regular
// file that belongs to an earlier year, by the date of its last change as the file
// system gives it (as the views date a day); nothing otherwise.
std::optional<int> earlierYearOfDayFile(os::System& system, const std::string& path,
                                        text::CalendarDate today);

// The time of the file system of the current directory, where the day's files lie:
// asked of it (os::System::fileSystemTime) once, when first needed, through a probe
// named as a temporary of today's index, which every rotating run clears when
// SIGKILL leaves one.
class FileSystemTime {
 public:
  FileSystemTime(os::System& system, text::CalendarDate today);
  // Nothing when the directory may not be written, so that no probe can be made.
  // Raises Failure when one cannot be made for another reason.
  std::optional<std::int64_t> now();

 private:
  os::System& system_;
  std::string probePrefix_;
  bool asked_ = false;
  std::optional<std::int64_t> now_;
};

// The year of the day's file at `path` (one named for today) when it is a regular
// file that belongs to an earlier year by its age: how long before the file system's
// time now it was last changed, by that same clock, so that a file server whose clock
// is days apart from this machine's never makes today's files an earlier year's, and
// a file a year old by it is last year's. Nothing otherwise. The file system's time is
// asked only for such a file; where it cannot be (a directory that may not be written,
// where nothing could be moved either), the file's date is taken against today as the
// views take it. Raises Failure as FileSystemTime::now does.
std::optional<int> earlierYearByAge(os::System& system, const std::string& path,
                                    text::CalendarDate today, FileSystemTime& fileSystemTime);

// Moves the regular files among today's day's files that belong to an earlier year by
// their age (earlierYearByAge) into their year's folder (made when missing); returns whether any moved.
// Raises Failure, naming both files, when a name is already taken in a year's folder:
// then nothing moves. A move that fails leaves the files moved before it in their
// year's folder and the others where they were, each whole; raises Failure.
//
// Each year's folder is opened once, a directory only and never through a link
// (os/folder.h), and every look into it and move into it goes through that opening:
// a folder swapped for a link after the check takes the files where it was opened,
// never into the link's target. A year's folder that is a link or no directory
// raises Failure as makeDirectory says before anything moves.
bool keepEarlierYearsApart(os::System& system, text::CalendarDate today);

}  // namespace pnscan::record
