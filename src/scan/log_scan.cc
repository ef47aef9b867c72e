#include "scan/log_scan.h"

#include "scan/line_handlers.h"
#include "text/text_rules.h"

namespace pnscan::scan {
namespace {

constexpr std::string_view kStartTimeKeyword = "START TIME";

template <typename Pass>
void readPass(const std::string& logPath, platform::DataSlot& dataSlot, Pass pass) {
  platform::File& log = dataSlot.open(platform::File::openForReading(logPath));
  LineReader reader([&log](std::span<char> buffer) { return log.read(buffer); });
  pass(reader);
  dataSlot.close();
}

}  // namespace

void findStartTime(LineReader& reader, RunStatistics& statistics) {
  std::string_view line;
  std::string_view lastLine;
  bool anyLine = false;
  while (reader.next(line)) {
    anyLine = true;
    if (text::equalsUpperCased(text::substring(line, 1, 10), kStartTimeKeyword)) {
      statistics.startTimeText = text::upperCase(text::substring(line, 14, 17));
      return;
    }
    lastLine = line;
  }
  if (anyLine) statistics.startTimeText = text::upperCase(lastLine);
}

void countLines(LineReader& reader, RunStatistics& statistics, const LineCounted& lineCounted) {
  std::string_view line;
  while (reader.next(line)) {
    ++statistics.linesProcessed;
    lineCounted(statistics.linesProcessed);
    dispatchLine(line, statistics);
  }
}

void scanLog(const std::string& logPath, platform::DataSlot& dataSlot, RunStatistics& statistics,
             const LineCounted& lineCounted) {
  readPass(logPath, dataSlot, [&](LineReader& reader) { findStartTime(reader, statistics); });
  readPass(logPath, dataSlot,
           [&](LineReader& reader) { countLines(reader, statistics, lineCounted); });
}

}  // namespace pnscan::scan
