/*
 * Builds one RecordDay for each day found in a directory and its year folders. The names from
 * dayFileNames are grouped by stem, so a day's two files meet in one entry; each entry is then
 * dated from the file system, and the dated days are sorted. A day that cannot be dated costs one
 * line on `errors` and does not stop the others.
 */
#include "record/record_days.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "os/clock.h"
#include "os/directory.h"
#include "os/file.h"
#include "record/record_file.h"
#include "record/record_directory.h"
#include "text/day_name.h"
#include "text/day_year.h"
#include "text/failure.h"
#include "text/message_line.h"

namespace pnscan::record {
namespace {

// The order matters: dateOf tries the statistics file first, and recordDays picks its entry by
// index.
constexpr std::string_view kExtensions[] = {text::kStatisticsExtension, text::kRotatedLogExtension};

// The day of `day`'s files: that of the first of them that is a record file (dated by
// the file a link leads to, as it is read), else of the first there.
text::CalendarDate dateOf(os::System& system, const std::string& directory,
                          const RecordDay& day) {
  std::optional<std::pair<std::string_view, os::FileStatus>> dating;
  for (const std::string_view extension : kExtensions) {
    const std::string path = pathIn(directory, day.name(extension));
    std::optional<os::FileStatus> status = system.linkStatusOf(path);
    // A node that is no record file keeps the status of the name itself, so a link to nothing
    // still has a change time to date the day by.
    if (status && !whyNoRecordFile(system, path)) status = system.statusOf(path);
    // The log takes over only when it is regular and the statistics file is not; on equal terms
    // the first one stays.
    if (status && (!dating || (status->regular && !dating->second.regular))) {
      dating.emplace(extension, *status);
    }
  }
  if (!dating) throw Failure("it is gone");
  return dayOfDayFile(day.name(dating->first), dating->first,
                      os::localDateOf(dating->second.modificationTime));
}

bool isEarlier(const RecordDay& left, const RecordDay& right) {
  const auto key = [](const RecordDay& day) {
    return std::tie(day.date.year, day.date.month, day.date.day, day.stem);
  };
  return key(left) < key(right);
}

}  // namespace

std::string pathIn(const std::string& directory, const std::string& name) {
  return directory == "." ? name : directory + "/" + name;
}

std::vector<RecordDay> recordDays(os::System& system, const std::string& directory,
                                  std::ostream& errors) {
  std::map<std::string, RecordDay> byStem;
  for (const std::string& name :
       dayFileNames(os::SystemDirectory(system, directory), kExtensions, errors)) {
    // 2025/12_24.scn and 2025/12_24.log both give the stem 2025/12_24 and so share one entry.
    const std::size_t dot = name.rfind('.');
    RecordDay& day = byStem[name.substr(0, dot)];
    day.stem = name.substr(0, dot);
    (name.substr(dot) == text::kStatisticsExtension ? day.statistics : day.log) = true;
  }
  std::vector<RecordDay> days;
  for (auto& [stem, day] : byStem) {
    try {
      day.date = dateOf(system, directory, day);
      // The move comes after dating, since the handler below still needs the stem when dateOf
      // throws.
      days.push_back(std::move(day));
    } catch (const Failure& failure) {
      const std::string_view extension = day.statistics ? kExtensions[0] : kExtensions[1];
      errors << text::failureLine(day.name(extension) + " skipped: " + failure.what());
    }
  }
  std::sort(days.begin(), days.end(), isEarlier);
  return days;
}

std::vector<RecordDay> daysIn(std::vector<RecordDay> days, const DayRange& range) {
  std::erase_if(days, [&](const RecordDay& day) { return !range.holds(day.date); });
  return days;
}

}  // namespace pnscan::record
