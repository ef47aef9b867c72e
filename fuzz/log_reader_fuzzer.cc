// The log reader on any bytes, through a buffer of any size and reads of any length,
// so that buffer ends fall at every place: no crash and no undefined behaviour, the
// same lines as a plain byte-by-byte reading of the text-line rule, and the same
// statistics from both passes as the line rules give on those plain lines.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "plain_text_lines.h"
#include "scan/line_handlers.h"
#include "scan/line_reader.h"
#include "scan/log_scan.h"
#include "scan/run_statistics.h"
#include "text/text_rules.h"

namespace {

using pnscan::scan::LineReader;
using pnscan::scan::RunStatistics;
using pnscan::fuzz::plainLines;

// Hands out the log in pieces of varying length, never more than asked for.
class ChoppedSource {
 public:
  ChoppedSource(std::string_view bytes, std::uint32_t seed) : bytes_(bytes), state_(seed | 1) {}

  std::size_t operator()(std::span<char> buffer) {
    state_ = state_ * 1103515245u + 12345u;
    const std::size_t wanted = 1 + (state_ >> 16) % buffer.size();
    const std::size_t count = std::min({wanted, buffer.size(), bytes_.size() - at_});
    std::memcpy(buffer.data(), bytes_.data() + at_, count);
    at_ += count;
    return count;
  }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
  std::uint32_t state_;
};

void check(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  // The first two bytes choose the buffer size (mostly small, now and then larger
  // than the whole log), the third the pattern of read lengths.
  const std::size_t bufferSize = 1 + (data[0] | (data[1] << 8)) % 4100;
  const std::uint32_t seed = data[2];
  const std::string_view log(reinterpret_cast<const char*>(data) + 3, size - 3);

  const std::vector<std::string> expectedLines = plainLines(log);
  {
    LineReader reader(ChoppedSource(log, seed), bufferSize);
    std::size_t index = 0;
    std::string_view line;
    while (reader.next(line)) {
      check(index < expectedLines.size());
      check(line == expectedLines[index]);
      ++index;
    }
    check(index == expectedLines.size());
    check(reader.atEnd());
  }

  RunStatistics expected;
  for (const std::string& line : expectedLines) {
    if (pnscan::text::equalsUpperCased(pnscan::text::substring(line, 1, 10), "START TIME")) {
      expected.startTimeText = pnscan::text::upperCase(pnscan::text::substring(line, 14, 17));
      break;
    }
    expected.startTimeText = pnscan::text::upperCase(line);
  }
  for (const std::string& line : expectedLines) {
    ++expected.linesProcessed;
    pnscan::scan::dispatchLine(line, expected);
  }

  RunStatistics statistics;
  {
    LineReader reader(ChoppedSource(log, seed + 1), bufferSize);
    pnscan::scan::findStartTime(reader, statistics);
  }
  {
    LineReader reader(ChoppedSource(log, seed + 2), bufferSize);
    std::int64_t counted = 0;
    pnscan::scan::countLines(reader, statistics,
                             {1, [&counted](std::int64_t firstCount, std::int64_t lastCount) {
                                check(firstCount == lastCount && lastCount == ++counted);
                              }});
  }
  check(statistics == expected);
  return 0;
}
