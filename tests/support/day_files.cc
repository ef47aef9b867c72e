/*
 * Checks a day's index file against the length of its log and returns the first fault as text. An
 * index that cannot be read or parsed becomes text as well, instead of an exception.
 */
#include "support/day_files.h"

#include <stdexcept>

#include "daily/day_logs.h"
#include "record/day_index.h"
#include "support/run_files.h"

namespace pnscan::testing {

std::string dayRecordFaultIn(const std::filesystem::path& directory, const std::string& day) {
  const std::filesystem::path indexPath = directory / (day + ".day");
  const std::filesystem::path dayPath = directory / (day + ".log");
  record::DayIndex index;
  try {
    // The status is taken without following links, so a symbolic link in the index's place is
    // reported, not read through.
    const std::filesystem::file_status status = std::filesystem::symlink_status(indexPath);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
      return indexPath.string() + " is not a regular file";
    }
    if (std::filesystem::exists(status)) {
      index = record::parseDayIndex(readFileBytes(indexPath), indexPath.string());
    }
  } catch (const std::exception& failure) {
    return failure.what();
  }
  const std::uint64_t length =
      std::filesystem::exists(dayPath) ? std::filesystem::file_size(dayPath) : 0;
  return daily::dayRecordFault(index, length);
}

}  // namespace pnscan::testing
