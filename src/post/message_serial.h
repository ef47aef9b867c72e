// The serials of the message ids: eight hex digits that no two posts from one
// system user (or from the users who share one serial file) are given within years.
// The serial counts on from the last one given and from the clock, whichever is
// later; the last one is kept in a small state file, read and rewritten under the
// file's lock, so that posts from any directory at any moment take distinct serials.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "os/system.h"

namespace pnscan::post {

// The serial file that earlier posts kept beside the statistics files: eight hex
// digits and CR LF. It is read as a floor for the serial and never written.
inline constexpr std::string_view kDirectorySerialFileName = "PNSCAN.SER";

// The serial as its eight lower-case hex digits: "6b2c9c88".
std::string serialText(std::uint32_t serial);

// The count a post at `unixSeconds` takes after the count `last`: the later of the
// two, never below `floor`. Counts go on past 32 bits; a message's serial is the
// count's low 32 bits, so that after ffffffff the serials start again at 00000000
// and never fall back to those of the clock's last years.
std::uint64_t nextSerialCount(std::optional<std::uint64_t> last, std::int64_t unixSeconds,
                              std::optional<std::uint64_t> floor = std::nullopt);

// The serial file of the user, under the state directory of `system`:
// ".../pnscan/serial".
std::string userSerialPath(os::System& system);

// Takes the next count from the state file at `path` of `system` (made when missing, with its
// directories private to the user when `makeDirectories`; empty is no last count),
// keeps it there on the disk and returns it. Waits up to `lockWait` for another post
// holding the file. Raises Failure "cannot take a message serial: ..." when the file
// cannot be read or written, holds something else, or stays locked.
std::uint64_t takeSerialCount(os::System& system, const std::string& path, std::int64_t unixSeconds,
                              std::optional<std::uint64_t> floor, bool makeDirectories,
                              std::chrono::milliseconds lockWait = std::chrono::seconds(10));

// The serial in an earlier post's PNSCAN.SER at `path`; nothing when no file is
// there. Raises Failure when it cannot be read or holds no serial.
std::optional<std::uint32_t> directorySerial(os::System& system, const std::string& path);

}  // namespace pnscan::post
