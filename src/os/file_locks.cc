#include "os/file_locks.h"

#include <sys/sysmacros.h>

#include <charconv>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "text/failure.h"

namespace pnscan::os {
namespace {

constexpr const char* kLockTable = "/proc/locks";

// A number of `base` that is the whole of `text`.
std::optional<std::uint64_t> numberOf(std::string_view text, int base) {
  std::uint64_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number, base);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return number;
}

// Whether "MAJOR:MINOR:INODE" (the device's numbers in hex, the inode in decimal, as
// the table writes them) names the file of `status`.
bool namesFile(std::string_view place, const FileStatus& status) {
  const std::size_t first = place.find(':');
  const std::size_t second = place.find(':', first == std::string_view::npos ? 0 : first + 1);
  if (second == std::string_view::npos) return false;
  const auto major = numberOf(place.substr(0, first), 16);
  const auto minor = numberOf(place.substr(first + 1, second - first - 1), 16);
  const auto inode = numberOf(place.substr(second + 1), 10);
  const auto device = static_cast<dev_t>(status.device);
  return major && minor && inode && *major == ::major(device) && *minor == ::minor(device) &&
         *inode == status.inode;
}

}  // namespace

bool isFlockLocked(const FileStatus& status) {
  std::string table;
  try {
    File file = File::openForReading(kLockTable);
    table = file.readToEnd();
  } catch (const Failure&) {
    return false;
  }
  // "1: FLOCK  ADVISORY  WRITE 1234 fe:00:10953371 0 EOF" for a lock held; a process
  // that waits for it stands on a line "1: -> FLOCK ...", which holds nothing.
  std::istringstream lines(table);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string number, kind, mode, access, holder, place;
    if (words >> number >> kind >> mode >> access >> holder >> place && kind == "FLOCK" &&
        namesFile(place, status)) {
      return true;
    }
  }
  return false;
}

}  // namespace pnscan::os
