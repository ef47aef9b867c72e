#include "history/history_directory.h"

#include <algorithm>
#include <tuple>

#include "text/day_name.h"
#include "text/failure.h"
#include "text/message_line.h"

namespace pnscan::history {
namespace {

std::vector<std::string> statisticsFileNames(const os::Directory& directory) {
  std::vector<std::string> names = directory.names();
  std::erase_if(names, [](const std::string& name) {
    return !text::isDayFileName(name, text::kStatisticsExtension);
  });
  std::sort(names.begin(), names.end());
  return names;
}

DayRecord readStatisticsFile(const os::Directory& directory, const std::string& name) {
  const std::optional<os::DirectoryFile> file = directory.readRegularFile(name);
  if (!file) throw Failure("it is not a regular file");
  return readDayRecord(name, file->content, file->modified.year);
}

bool isEarlier(const DayRecord& left, const DayRecord& right) {
  const auto key = [](const DayRecord& r) {
    return std::tie(r.day.year, r.day.month, r.day.day, r.from);
  };
  return key(left) < key(right);
}

}  // namespace

std::vector<DayRecord> readHistory(const os::Directory& directory, std::ostream& errors) {
  std::vector<DayRecord> days;
  for (const std::string& name : statisticsFileNames(directory)) {
    try {
      days.push_back(readStatisticsFile(directory, name));
    } catch (const Failure& failure) {
      errors << text::failureLine(name + " skipped: " + failure.what());
    }
  }
  std::stable_sort(days.begin(), days.end(), isEarlier);
  return days;
}

std::vector<DayRecord> readHistory(const std::string& path, std::ostream& errors) {
  return readHistory(os::SystemDirectory(path), errors);
}

}  // namespace pnscan::history
