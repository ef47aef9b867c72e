#include "post/message_serial.h"

#include <charconv>
#include <cstdio>

#include "os/file.h"
#include "text/failure.h"

namespace pnscan::post {
namespace {

constexpr std::size_t kSerialDigits = 8;

void lockWithin(os::File& file, std::chrono::milliseconds lockWait) {
  if (!file.lockBefore(std::chrono::steady_clock::now() + lockWait)) {
    throw Failure("cannot take a message serial: another post has kept " + file.path() +
                  " locked");
  }
}

std::optional<std::uint32_t> lastSerial(const os::File& file) {
  char bytes[16];
  const std::size_t count = file.readAt(bytes, 0);
  if (count == 0) return std::nullopt;
  std::uint32_t serial = 0;
  const auto [end, error] =
      std::from_chars(bytes, bytes + std::min(count, kSerialDigits), serial, 16);
  if (error != std::errc() || end != bytes + kSerialDigits) {
    throw Failure("cannot take a message serial: " + file.path() +
                  " holds no serial of eight hex digits");
  }
  return serial;
}

}  // namespace

std::string serialText(std::uint32_t serial) {
  char digits[kSerialDigits + 1];
  std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(serial));
  return digits;
}

std::uint32_t nextSerial(std::optional<std::uint32_t> last, std::int64_t unixSeconds) {
  const auto now = static_cast<std::uint32_t>(unixSeconds);
  if (last && *last >= now) return *last + 1;
  return now;
}

std::uint32_t takeSerial(const std::string& path, std::int64_t unixSeconds,
                         std::chrono::milliseconds lockWait) {
  os::File file = os::File::openForUpdating(path);
  lockWithin(file, lockWait);
  const std::uint32_t serial = nextSerial(lastSerial(file), unixSeconds);
  // Always the same ten bytes, written over the former ones from byte 0.
  file.write(serialText(serial) + "\r\n");
  file.truncate(kSerialDigits + 2);
  file.sync();
  file.close();
  return serial;
}

}  // namespace pnscan::post
