/*
 * Lists the day files of a directory and its year folders, dates them and reads the statistics
 * files among them into records. Both readDayReport and readHistory go through withStatisticsFile,
 * which reads an excerpt, works out the day from the name and the last change, and parses the
 * record. Trouble with one file travels as Failure: readDayReport lets it out, while readHistory
 * turns it into a line on `errors` and goes on.
 */
#include "record/record_directory.h"

#include <algorithm>
#include <new>
#include <tuple>

#include "record/record_file.h"
#include "text/day_name.h"
#include "text/day_year.h"
#include "text/failure.h"
#include "text/message_line.h"

namespace pnscan::record {
namespace {

constexpr std::size_t kYearNameLength = 4;

// Exactly four digits make a year folder: 2025 adds up as 2, 20, 202, 2025, while 2025x and 25
// give nothing. The fixed length also keeps the sum from overflowing.
std::optional<int> yearOfFolderName(std::string_view name) {
  if (name.size() != kYearNameLength) return std::nullopt;
  int year = 0;
  for (char byte : name) {
    if (!text::isDigitByte(byte)) return std::nullopt;
    year = year * 10 + (byte - '0');
  }
  return year;
}

// The statistics file `name` read in a few kilobytes by the rule of record files; a
// name that is none raises Failure "it is " and why.
os::DirectoryFile readStatisticsFile(const os::Directory& directory, const std::string& name) {
  std::optional<os::DirectoryFile> file;
  try {
    file = directory.readRegularFile(name, kExcerptBytes);
  } catch (const Failure&) {
    const std::optional<std::string> why = whyNoRecordFile(directory, name);
    // The node is a proper record file, so the reading itself failed and its own reason goes on
    // unchanged.
    if (!why) throw;
    throw Failure("it is " + *why);
  }
  if (!file) {
    const std::optional<std::string> why = whyNoRecordFile(directory, name);
    // The default covers a name that is gone, or regular again, by the time it is examined.
    throw Failure("it is " + why.value_or("not a regular file"));
  }
  return *std::move(file);
}

// Reads the statistics file `name` and hands `use` the day read and the bytes it was
// read from.
template <typename Use>
auto withStatisticsFile(const os::Directory& directory, const std::string& name, Use use) {
  const os::DirectoryFile file = readStatisticsFile(directory, name);
  const FileExcerpt excerpt{.head = file.head, .omitted = file.omitted, .tail = file.tail};
  // Dated before parsing, so a name that is no day is reported as such whatever the content holds.
  const text::CalendarDate day = dayOfDayFile(name, text::kStatisticsExtension, file.modified);
  return use(readDayRecord(name, excerpt, day), excerpt);
}

// The file name breaks ties, such as 12_24.scn and 2025/12_24.scn both dated 2025-12-24.
bool isEarlier(const DayRecord& left, const DayRecord& right) {
  const auto key = [](const DayRecord& r) {
    return std::tie(r.day.year, r.day.month, r.day.day, r.fileName);
  };
  return key(left) < key(right);
}

}  // namespace

std::vector<std::string> statisticsFileNames(const os::Directory& directory, std::ostream& errors) {
  const std::string_view extensions[] = {text::kStatisticsExtension};
  return dayFileNames(directory, extensions, errors);
}

std::vector<std::string> dayFileNames(const os::Directory& directory,
                                      std::span<const std::string_view> extensions,
                                      std::ostream& errors) {
  const auto isDayFileName = [extensions](std::string_view name) {
    return std::any_of(extensions.begin(), extensions.end(), [name](std::string_view extension) {
      return text::isDayFileName(name, extension);
    });
  };
  std::vector<std::string> names;
  for (const std::string& name : directory.names()) {
    if (isDayFileName(name)) {
      names.push_back(name);
      continue;
    }
    if (!yearOfFolderName(name)) continue;
    try {
      // A year name that yields no list, such as a plain file called 2024, counts as an empty
      // folder.
      for (const std::string& inner : directory.folderNames(name).value_or(std::vector<std::string>{})) {
        if (isDayFileName(inner)) names.push_back(name + "/" + inner);
      }
    } catch (const Failure& failure) {
      errors << text::failureLine(name + " skipped: " + failure.what());
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

text::CalendarDate dayOfDayFile(std::string_view name, std::string_view extension,
                                text::CalendarDate modified) {
  const std::size_t slash = name.find('/');
  const std::string_view baseName = slash == std::string_view::npos ? name : name.substr(slash + 1);
  const std::optional<text::MonthAndDay> spelt = text::monthAndDayOfFileName(baseName, extension);
  std::optional<int> year;
  if (slash != std::string_view::npos) {
    year = yearOfFolderName(name.substr(0, slash));
  } else if (spelt) {
    // A name outside a year folder carries no year: 11_30 last changed on 2027-11-29 falls in
    // 2026, as 2027-11-30 would lie after the change.
    year = text::latestYearOf(spelt->month, spelt->day, modified);
  }
  // The year decides whether the day exists: 02_29 is a day in 2024, but 2025/02_29 is refused.
  const std::optional<text::CalendarDate> date =
      year ? text::dayOfFileName(baseName, extension, *year) : std::nullopt;
  if (!date) {
    throw Failure(slash == std::string_view::npos
                      ? "its name is no day of a year"
                      : "its name is no day of " + std::string(name.substr(0, slash)));
  }
  return *date;
}

DayReport readDayReport(const os::Directory& directory, const std::string& name) {
  return withStatisticsFile(directory, name, [](DayRecord day, FileExcerpt excerpt) {
    // The lines are made first because the return below moves `day` away.
    std::vector<std::string> lines = reportLinesOf(day, excerpt);
    return DayReport{std::move(day), std::move(lines)};
  });
}

std::vector<DayRecord> readHistory(const os::Directory& directory, std::ostream& errors) {
  std::vector<DayRecord> days;
  // The listing stands outside the try, so its Failure ends the whole reading.
  for (const std::string& name : statisticsFileNames(directory, errors)) {
    try {
      days.push_back(withStatisticsFile(directory, name,
                                        [](DayRecord day, FileExcerpt) { return day; }));
    } catch (const Failure& failure) {
      errors << text::failureLine(name + " skipped: " + failure.what());
    } catch (const std::bad_alloc&) {
      // std::bad_alloc is no Failure; its own handler makes running out of memory on one file lose
      // that file alone.
      errors << text::failureLine(name + " skipped: not enough memory to read it");
    }
  }
  // Names sort differently from dates: 2025/12_24.scn comes after 12_22.scn by name but can be the
  // older day.
  std::sort(days.begin(), days.end(), isEarlier);
  return days;
}

std::vector<DayRecord> readHistory(os::System& system, const std::string& path,
                                   std::ostream& errors) {
  return readHistory(os::SystemDirectory(system, path), errors);
}

std::vector<DayRecord> daysIn(std::vector<DayRecord> days, const DayRange& range) {
  std::erase_if(days, [&](const DayRecord& day) { return !range.holds(day.day); });
  return days;
}

}  // namespace pnscan::record
