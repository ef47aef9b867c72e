// The scan of the log: every line is counted and handed to the line rules, the first
// START TIME line gives the start time text (without one, the last line does), and
// the counts reach the caller as they grow. The log is read once, from its first
// byte: a log that can be read at any offset in chunks on several threads
// (chunked_scan.h), any other front to back. Both ways scan each stretch with
// scanChunk and merge the results in log order, so they give the same statistics.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "scan/line_handlers.h"
#include "scan/run_statistics.h"
#include "text/failure.h"
#include "text/line_reader.h"
#include "text/text_rules.h"

namespace pnscan::scan {

// Fills what it can of `buffer` from byte `offset` on; 0 at the end. Called by
// several threads at once.
using ReadAt = std::function<std::size_t(std::span<char> buffer, std::uint64_t offset)>;

// The opened log. `read` gives its bytes front to back; `readAt`, empty when the log
// cannot be read at any offset (a pipe, say), reads anywhere.
struct LogSource {
  text::LineReader::ReadBytes read;
  ReadAt readAt;
  // The log's size when it was opened, when known: room for a very long line is
  // then taken once rather than grown step by step.
  std::optional<std::uint64_t> sizeAtOpening;
  // How failures name the log.
  std::string name;
};

// What a stretch of the log raises when its reading meets the log's end before the
// stretch's own end: the log shrank while it was scanned, and the stretches read
// before and after the cut no longer belong to one reading of it.
class LogShrank : public Failure {
 public:
  using Failure::Failure;
};

// A scan that meets a log that shrank reads it again from its first byte, up to
// this many readings in all.
inline constexpr int kMostReadings = 3;

// How the scan reports the lines it counts: in runs of consecutive line counts,
// `linesCounted(firstCount, lastCount)`, so that the caller need not be called for
// every line. A run ends at each count that is a multiple of `linesPerReport`, at
// the log's last line, at the last line counted before a failure leaves the scan,
// and may end at the end of a stretch the log was cut into; so the runs cover every
// count once, in order. Without `linesCounted` nothing is reported.
struct CountingProgress {
  // For a scan whose counts nobody watches grow.
  static CountingProgress none() { return {INT64_MAX, nullptr}; }

  std::int64_t linesPerReport = 1;
  std::function<void(std::int64_t firstCount, std::int64_t lastCount)> linesCounted;
};

// Scans the whole log into `statistics`. Raises what reading the log raises, after
// the lines counted before the failure have been merged and reported. A log that
// shrinks while it is read is read again; when it shrinks in each of kMostReadings
// readings, raises Failure "cannot read NAME: the log was truncated while it was
// read" (the statistics then hold the last reading's lines before the cut).
// REQUIRES: progress.linesPerReport >= 1.
void scanLog(const LogSource& log, RunStatistics& statistics, const CountingProgress& progress);

// Scans several logs, in their order, as one scan over all of them gives the counts,
// each read as a log of its own: a Ctrl-Z or a last line without its line end ends
// that log alone. The start time text is that of the first START TIME line of all,
// else the last line of the last log that has one, upper-cased; the stop time text
// that of the last Stop Time line of all. Raises as scanLog does.
void scanLogs(std::span<const LogSource> logs, RunStatistics& statistics,
              const CountingProgress& progress);

// What one stretch of the log gives.
struct ChunkResult {
  LineCounts counts;
  std::optional<std::string> startTimeText;  // of its first START TIME line
  std::optional<std::string> lastLine;       // as read, when it has no START TIME line
  bool endsLog = false;                      // it ends at the Ctrl-Z that ends the log
  std::exception_ptr failure;                // what stopped its reading early
};

// Counts the lines of `reader` up to its end, or `mostLines` of them.
ChunkResult scanChunk(text::LineReader& reader, std::int64_t mostLines = INT64_MAX);

// Joins the next stretch's result, in log order, into the statistics and reports its
// counts; the start time text is settled by finishStartTime after the last one.
class ChunkMerge {
 public:
  ChunkMerge(RunStatistics& statistics, const CountingProgress& progress)
      : statistics_(statistics), progress_(progress) {}

  // Raises the stretch's failure once its counts are in.
  void add(ChunkResult&& chunk);
  void finishStartTime();
  // The start time text that finishStartTime would settle now, the merge left as it
  // is: empty before the first line.
  std::string startTimeTextSoFar() const;
  // A stretch that ends at the Ctrl-Z that ends the log has been added.
  bool logEnded() const { return logEnded_; }

 private:
  RunStatistics& statistics_;
  const CountingProgress& progress_;
  std::optional<std::string> startTimeText_;
  std::optional<std::string> lastLine_;
  bool logEnded_ = false;
};

inline constexpr std::string_view kStartTimeKeyword = "START TIME";

// Whether columns 1 to 10 read "START TIME", in any case. Most lines are turned away
// by their first byte, here where the scan's loop can see it.
inline bool isStartTimeLine(std::string_view line) {
  return !line.empty() &&
         text::upperCaseByte(static_cast<unsigned char>(line.front())) == kStartTimeKeyword[0] &&
         text::equalsUpperCased(text::substring(line, 1, 10), kStartTimeKeyword);
}
// The start time text of such a line: columns 14 to 30, upper-cased.
std::string startTimeTextOf(std::string_view line);

// The total after `count` additions of 1.0f to it, one at a time (from 2^24 on, an
// addition no longer changes a single): how the exact counts join the totals.
float addedOneByOne(float total, std::int64_t count);

}  // namespace pnscan::scan
