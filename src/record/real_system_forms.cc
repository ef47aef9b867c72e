// The record's calls that the rotation makes without a System, each made through the
// system pnscan runs on. They go once the rotation is handed the run's System.
#include "os/system.h"
#include "record/day_index.h"
#include "record/earlier_years.h"
#include "record/statistics_file.h"

namespace pnscan::record {

FoundIndex findDayIndex(const std::string& path) {
  os::RealSystem system;
  return findDayIndex(system, path);
}

std::string keepDamagedIndex(const std::string& path) {
  os::RealSystem system;
  return keepDamagedIndex(system, path);
}

void writeDayIndex(const std::string& path, const DayIndex& index) {
  os::RealSystem system;
  writeDayIndex(system, path, index);
}

void recordDayIndex(const std::string& path, const DayIndex& index) {
  os::RealSystem system;
  recordDayIndex(system, path, index);
}

std::optional<int> earlierYearOfDayFile(const std::string& path, text::CalendarDate today) {
  os::RealSystem system;
  return earlierYearOfDayFile(system, path, today);
}

bool keepEarlierYearsApart(text::CalendarDate today) {
  os::RealSystem system;
  return keepEarlierYearsApart(system, today);
}

void writeStatisticsFile(const scan::RunStatistics& statistics, const std::string& path) {
  os::RealSystem system;
  writeStatisticsFile(system, statistics, path);
}

}  // namespace pnscan::record
