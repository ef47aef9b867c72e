#include "history/history_directory.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <memory>

#include "os/file.h"
#include "text/failure.h"

namespace pnscan::history {
namespace {

std::vector<std::string> statisticsFileNames(const std::string& directory) {
  const std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(directory.c_str()), ::closedir);
  if (!listing) os::throwSystemFailure("read the directory", directory, errno);
  std::vector<std::string> names;
  errno = 0;
  while (const dirent* entry = ::readdir(listing.get())) {
    if (isStatisticsFileName(entry->d_name)) names.emplace_back(entry->d_name);
  }
  if (errno != 0) os::throwSystemFailure("read the directory", directory, errno);
  std::sort(names.begin(), names.end());
  return names;
}

int localYearOf(std::time_t time) {
  std::tm local{};
  ::localtime_r(&time, &local);
  return local.tm_year + 1900;
}

DayRecord readStatisticsFile(const std::string& path, const std::string& name) {
  // Looked at before it is opened: opening a FIFO of that name would wait for a writer.
  struct stat status{};
  if (::stat(path.c_str(), &status) != 0) os::throwSystemFailure("read", path, errno);
  if (!S_ISREG(status.st_mode)) throw Failure("it is not a regular file");
  os::File file = os::File::openForReading(path);
  std::string content;
  char buffer[4096];
  while (const std::size_t count = file.read(buffer)) {
    content.append(buffer, count);
  }
  return readDayRecord(name, content, localYearOf(status.st_mtime));
}

bool isEarlier(const DayRecord& left, const DayRecord& right) {
  const auto key = [](const DayRecord& r) {
    return std::tie(r.day.year, r.day.month, r.day.day, r.from);
  };
  return key(left) < key(right);
}

}  // namespace

bool isStatisticsFileName(std::string_view name) {
  return name.size() == 9 && text::isDigitByte(name[0]) && text::isDigitByte(name[1]) &&
         name[2] == '_' && text::isDigitByte(name[3]) && text::isDigitByte(name[4]) &&
         name.substr(5) == ".scn";
}

std::vector<DayRecord> readHistory(const std::string& directory, std::ostream& errors) {
  std::vector<DayRecord> days;
  for (const std::string& name : statisticsFileNames(directory)) {
    try {
      days.push_back(readStatisticsFile(directory + "/" + name, name));
    } catch (const Failure& failure) {
      errors << "pnscan: " << name << " skipped: " << failure.what() << '\n';
    }
  }
  std::stable_sort(days.begin(), days.end(), isEarlier);
  return days;
}

}  // namespace pnscan::history
