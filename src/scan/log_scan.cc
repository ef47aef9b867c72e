#include "scan/log_scan.h"

#include <utility>

#include "scan/chunked_scan.h"
#include "scan/line_handlers.h"
#include "text/text_rules.h"

namespace pnscan::scan {
namespace {

constexpr std::string_view kStartTimeKeyword = "START TIME";

// Each pass opens the log anew in the data slot and reads it from its first byte:
// a file in chunks, several at once; a pipe or the like from front to back.
template <typename ChunkedPass, typename PlainPass>
void readPass(const std::string& logPath, os::DataSlot& dataSlot, ChunkedPass chunkedPass,
              PlainPass plainPass) {
  os::File& log = dataSlot.open(os::File::openForReading(logPath));
  if (log.readsAtAnyOffset()) {
    chunkedPass([&log](std::span<char> buffer, std::uint64_t offset) {
      return log.readAt(buffer, offset);
    });
  } else {
    LineReader reader([&log](std::span<char> buffer) { return log.read(buffer); });
    plainPass(reader);
  }
  dataSlot.close();
}

}  // namespace

// Most lines are turned away by their first byte.
bool isStartTimeLine(std::string_view line) {
  const auto first = static_cast<unsigned char>(line.empty() ? '\0' : line.front());
  return text::upperCaseByte(first) == kStartTimeKeyword.front() &&
         text::equalsUpperCased(text::substring(line, 1, 10), kStartTimeKeyword);
}

std::string startTimeTextOf(std::string_view line) {
  return text::upperCase(text::substring(line, 14, 17));
}

// Upper-cased where it stands: the last line may be very long.
std::string startTimeTextOfLastLine(std::string lastLine) {
  for (char& byte : lastLine) {
    byte = static_cast<char>(text::upperCaseByte(static_cast<unsigned char>(byte)));
  }
  return lastLine;
}

void findStartTime(LineReader& reader, RunStatistics& statistics) {
  std::string_view line;
  std::string_view lastLine;
  bool anyLine = false;
  while (reader.next(line)) {
    anyLine = true;
    if (isStartTimeLine(line)) {
      statistics.startTimeText = startTimeTextOf(line);
      return;
    }
    lastLine = line;
  }
  if (anyLine) statistics.startTimeText = startTimeTextOfLastLine(reader.releaseLine(lastLine));
}

void countLines(LineReader& reader, RunStatistics& statistics, const CountingProgress& progress) {
  std::int64_t firstUnreported = statistics.linesProcessed + 1;
  const auto report = [&] {
    if (statistics.linesProcessed < firstUnreported) return;
    const std::int64_t firstCount = std::exchange(firstUnreported, statistics.linesProcessed + 1);
    progress.linesCounted(firstCount, statistics.linesProcessed);
  };
  // A countdown rather than a division for every line.
  std::int64_t linesToReport =
      progress.linesPerReport - statistics.linesProcessed % progress.linesPerReport;
  try {
    std::string_view line;
    while (reader.next(line)) {
      ++statistics.linesProcessed;
      if (--linesToReport == 0) {
        report();
        linesToReport = progress.linesPerReport;
      }
      dispatchLine(line, statistics);
    }
  } catch (...) {
    report();
    throw;
  }
  report();
}

void scanLog(const std::string& logPath, os::DataSlot& dataSlot, RunStatistics& statistics,
             const CountingProgress& progress) {
  readPass(
      logPath, dataSlot, [&](const ReadAt& readAt) { findStartTimeInChunks(readAt, statistics); },
      [&](LineReader& reader) { findStartTime(reader, statistics); });
  readPass(
      logPath, dataSlot,
      [&](const ReadAt& readAt) { countLinesInChunks(readAt, statistics, progress); },
      [&](LineReader& reader) { countLines(reader, statistics, progress); });
}

}  // namespace pnscan::scan
