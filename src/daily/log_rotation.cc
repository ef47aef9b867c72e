#include "daily/log_rotation.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <thread>

#include "daily/statistics_file.h"
#include "os/file.h"
#include "text/failure.h"

namespace pnscan::daily {
namespace {

using os::File;
using os::FileStatus;

constexpr std::size_t kCopyBufferSize = 64 * 1024;

// A log that grows while it is copied is copied on, up to this many times; what a
// writer adds after that is carried over once the log is deleted.
constexpr int kCatchUpRounds = 8;

// A writer that opened the log just before it was deleted may still be adding lines
// to it; the rotation waits this long for the deleted log to stay put, and gives up
// waiting after kSettleRounds (a writer that never stops cannot be waited for).
constexpr std::chrono::milliseconds kSettleTime{10};
constexpr int kSettleRounds = 50;

// Reads the log from its read position to its end, handing each piece to `take`;
// returns the number of bytes read.
template <typename Take>
std::uint64_t readToEnd(File& log, Take take) {
  std::array<char, kCopyBufferSize> buffer;
  std::uint64_t total = 0;
  for (;;) {
    const std::size_t got = log.read(buffer);
    if (got == 0) return total;
    take(std::string_view(buffer.data(), got));
    total += got;
  }
}

std::string directoryOf(const std::string& path) {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  return parent.empty() ? "." : parent.string();
}

// The day's file while the log is appended to it: what it held before, so that a
// failed append can be undone without losing that.
class DayFile {
 public:
  explicit DayFile(const std::string& path)
      : path_(path), existed_(os::statusOf(path).has_value()),
        file_(File::openForAppending(path)), formerLength_(file_.status().size) {}

  File& file() { return file_; }
  FileStatus status() const { return file_.status(); }

  // Syncs the day's file (and, when it is new, its directory entry) and checks that it
  // holds its former bytes and exactly `appended` more.
  void makeDurable(std::uint64_t appended) {
    file_.sync();
    if (!existed_) os::syncDirectory(directoryOf(path_));
    const std::uint64_t expected = formerLength_ + appended;
    const std::uint64_t length = file_.status().size;
    if (length != expected) {
      throw Failure("cannot complete " + path_ + ": it holds " + std::to_string(length) +
                    " bytes instead of " + std::to_string(expected));
    }
  }

  // Cuts the day's file back to what it held before plus `kept` bytes (removing it
  // when it was new and keeps nothing); returns a note for the failure when that fails.
  std::string cutBack(std::uint64_t kept) noexcept {
    try {
      if (!existed_ && kept == 0) {
        file_.close();
        os::removeFile(path_);
      } else {
        file_.truncate(formerLength_ + kept);
        file_.sync();
      }
      return "";
    } catch (const std::exception& failure) {
      return std::string("; and ") + failure.what();
    }
  }

  void close() { file_.close(); }

 private:
  std::string path_;
  bool existed_;
  File file_;
  std::uint64_t formerLength_;
};

// Copies the log onto the day's file up to its end, copying on while it grows, and
// makes the copy durable. Returns the number of bytes copied.
std::uint64_t copyToEnd(File& log, DayFile& day, const std::string& logPath) {
  std::uint64_t copied = 0;
  for (int round = 0; round < kCatchUpRounds; ++round) {
    copied += readToEnd(log, [&day](std::string_view bytes) { day.file().write(bytes); });
    const std::uint64_t logLength = log.status().size;
    if (logLength < copied) {
      throw Failure("cannot rotate " + logPath + ": the log was cut short while it was copied");
    }
    if (logLength == copied) break;
  }
  day.makeDurable(copied);
  return copied;
}

// Reads into `late` what was added to the deleted log through its descriptor, from
// `position` on, until the log stays put.
void collectLateBytes(File& log, std::uint64_t position, std::string& late) {
  const auto collect = [&late](std::string_view bytes) { late.append(bytes); };
  for (int round = 0; round < kSettleRounds; ++round) {
    position += readToEnd(log, collect);
    std::this_thread::sleep_for(kSettleTime);
    if (log.status().size <= position) return;
  }
  readToEnd(log, collect);
}

// Gives bytes that could not be carried into the day's file back to a log at
// `logPath`; returns a note for the failure.
std::string putBack(const std::string& logPath, std::string_view late) noexcept {
  if (late.empty()) return "";
  try {
    File log = File::openForAppending(logPath);
    log.write(late);
    log.sync();
    log.close();
    return "; the lines added during the rotation are back in " + logPath;
  } catch (const std::exception& failure) {
    return std::string("; and the lines added during the rotation are lost: ") + failure.what();
  }
}

}  // namespace

std::string copyCommandText(std::string_view logPath, std::string_view rotatedName) {
  std::string command = "copy ";
  command.append(logPath).append(" ").append(rotatedName).append(">nul");
  return command;
}

void moveLogInto(const std::string& logPath, const std::string& dayFilePath) {
  File log = File::openForReading(logPath);
  const FileStatus logAtStart = log.status();
  DayFile day(dayFilePath);
  if (day.status().isSameFileAs(logAtStart)) {
    throw Failure("cannot rotate " + logPath + " into " + dayFilePath + ": they are one file");
  }

  std::uint64_t copied = 0;
  try {
    copied = copyToEnd(log, day, logPath);
    const std::optional<FileStatus> atPath = os::statusOf(logPath);
    if (!atPath || !atPath->isSameFileAs(logAtStart)) {
      throw Failure("cannot rotate " + logPath +
                    ": another file took its place while it was copied");
    }
  } catch (const std::exception& failure) {
    throw Failure(failure.what() + day.cutBack(0));
  }

  // Both files stay when the delete fails: the copy is complete, the log untouched.
  os::removeFile(logPath);

  std::string late;
  try {
    collectLateBytes(log, copied, late);
    if (!late.empty()) {
      day.file().write(late);
      day.makeDurable(copied + late.size());
    }
    day.close();
  } catch (const std::exception& failure) {
    throw Failure(failure.what() + day.cutBack(copied) + putBack(logPath, late));
  }
}

void rotateLog(const std::string& logPath, const os::Clock& clock) {
  const std::string rotatedName = dailyFileName(clock.today(), ".log");
  const std::size_t commandLength = copyCommandText(logPath, rotatedName).size();
  if (commandLength > kMaxCopyCommandLength) {
    throw Failure("cannot rotate " + logPath + ": its copy command would hold " +
                  std::to_string(commandLength) + " bytes, more than " +
                  std::to_string(kMaxCopyCommandLength));
  }
  moveLogInto(logPath, rotatedName);
}

}  // namespace pnscan::daily
