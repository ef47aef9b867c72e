// The serials of the message ids: eight hex digits that two posts never share, also
// two in one second or two at once. A serial is the post's time in seconds since
// 1970, or the one after the last serial given when that is not earlier; the last
// one is kept in a small file, read and rewritten under the file's lock.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pnscan::post {

// In the directory of the statistics files: eight hex digits and CR LF.
inline constexpr std::string_view kSerialFileName = "PNSCAN.SER";

// The serial as its eight lower-case hex digits: "6b2c9c88".
std::string serialText(std::uint32_t serial);

// The serial for a post at `unixSeconds` after the serial `last`.
std::uint32_t nextSerial(std::optional<std::uint32_t> last, std::int64_t unixSeconds);

// Takes the next serial from the file at `path` (made when missing; empty is no
// last serial), keeps it there on the disk and returns it. Waits up to `lockWait`
// for another post holding the file. Raises Failure naming the file when it cannot
// be read or written, holds something else, or stays locked.
std::uint32_t takeSerial(const std::string& path, std::int64_t unixSeconds,
                         std::chrono::milliseconds lockWait = std::chrono::seconds(10));

}  // namespace pnscan::post
