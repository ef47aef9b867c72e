#include "post/message_serial.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "os/file.h"
#include "os/system.h"
#include "text/failure.h"

namespace pnscan::post {
namespace {

constexpr std::size_t kSerialDigits = 8;
constexpr std::size_t kLongestCount = 16;  // hex digits of a 64-bit count
constexpr std::string_view kFailure = "cannot take a message serial: ";

void lockWithin(os::System& system, os::File& file, std::chrono::milliseconds lockWait) {
  if (!system.lockBefore(file, system.steadyNow() + lockWait)) {
    throw Failure("another post has kept " + file.path() + " locked");
  }
}

// The hex number at the start of `bytes`, of `fewest` to `most` digits, followed by
// nothing or a line end: nothing for any other content.
std::optional<std::uint64_t> hexLine(std::string_view bytes, std::size_t fewest,
                                     std::size_t most) {
  std::uint64_t value = 0;
  const char* end = bytes.data() + bytes.size();
  const auto [digitsEnd, error] = std::from_chars(bytes.data(), end, value, 16);
  const auto digits = static_cast<std::size_t>(digitsEnd - bytes.data());
  if (error != std::errc() || digits < fewest || digits > most) return std::nullopt;
  const std::string_view rest(digitsEnd, static_cast<std::size_t>(end - digitsEnd));
  if (!rest.empty() && rest != "\n" && rest != "\r\n") return std::nullopt;
  return value;
}

std::string fileContent(const os::File& file, std::size_t most) {
  std::string bytes(most + 1, '\0');
  std::size_t count = 0;
  while (count < bytes.size()) {
    const std::size_t read = file.readAt(std::span(bytes).subspan(count), count);
    if (read == 0) break;
    count += read;
  }
  bytes.resize(count);
  return bytes;
}

std::optional<std::uint64_t> lastCount(const os::File& file) {
  const std::string content = fileContent(file, kLongestCount + 2);
  if (content.empty()) return std::nullopt;
  std::optional<std::uint64_t> count = hexLine(content, 1, kLongestCount);
  if (!count) throw Failure(file.path() + " holds no serial of hex digits");
  return count;
}

std::string countText(std::uint64_t count) {
  char digits[kLongestCount + 1];
  std::snprintf(digits, sizeof digits, "%08llx", static_cast<unsigned long long>(count));
  return digits;
}

}  // namespace

std::string serialText(std::uint32_t serial) { return countText(serial); }

std::uint64_t nextSerialCount(std::optional<std::uint64_t> last, std::int64_t unixSeconds,
                              std::optional<std::uint64_t> floor) {
  std::uint64_t count = static_cast<std::uint64_t>(std::max<std::int64_t>(unixSeconds, 0));
  if (last) count = std::max(count, *last + 1);
  if (floor) count = std::max(count, *floor);
  return count;
}

std::string userSerialPath(os::System& system) {
  try {
    return system.userStateDirectory() + "/pnscan/serial";
  } catch (const Failure& failure) {
    throw Failure(std::string(kFailure) + failure.what());
  }
}

std::uint64_t takeSerialCount(os::System& system, const std::string& path, std::int64_t unixSeconds,
                              std::optional<std::uint64_t> floor, bool makeDirectories,
                              std::chrono::milliseconds lockWait) {
  try {
    if (makeDirectories) system.makePrivateDirectories(os::directoryOf(path));
    os::File file = system.openForUpdating(path, os::Links::refuse, makeDirectories ? 0600 : 0666);
    lockWithin(system, file, lockWait);
    const std::uint64_t count = nextSerialCount(lastCount(file), unixSeconds, floor);
    // The count is never shorter than the one it follows: written over it from byte 0.
    const std::string line = countText(count) + "\n";
    file.write(line);
    file.truncate(line.size());
    file.sync();
    file.close();
    return count;
  } catch (const Failure& failure) {
    throw Failure(std::string(kFailure) + failure.what());
  }
}

std::optional<std::uint32_t> directorySerial(os::System& system, const std::string& path) {
  try {
    if (!system.statusOf(path)) return std::nullopt;
    std::optional<os::File> file = system.openIfRegular(path);
    if (!file) throw Failure(path + " is no regular file");
    std::optional<std::uint64_t> serial =
        hexLine(fileContent(*file, kSerialDigits + 2), kSerialDigits, kSerialDigits);
    if (!serial) throw Failure(path + " holds no serial of eight hex digits");
    return static_cast<std::uint32_t>(*serial);
  } catch (const Failure& failure) {
    throw Failure(std::string(kFailure) + failure.what());
  }
}

}  // namespace pnscan::post
