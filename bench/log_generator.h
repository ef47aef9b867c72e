// A deterministic source of realistic mail processor logs for the benchmarks: many
// sessions of CR LF lines, mostly lines that no rule recognises, with every kind of
// recognised line mixed in, and "#" lines whose columns 4 to 7 rarely hold digits.
// The same seed gives the same bytes on every machine.
#pragma once

#include <cstdint>
#include <string>

namespace pnscan::bench {

struct LogShape {
  // Each session opens with a START TIME line (the first one is the log's second
  // line); without it no line of the log reads START TIME.
  bool withStartTime = true;
  std::uint64_t seed = 1;
};

class LogGenerator {
 public:
  explicit LogGenerator(LogShape shape);

  // Appends the next line of the log, CR LF included.
  void appendLine(std::string& out);

 private:
  std::uint64_t random();
  std::uint64_t below(std::uint64_t bound) { return random() % bound; }
  void appendSessionHeader(std::string& out);
  void appendSessionStart(std::string& out);
  void appendBodyLine(std::string& out);
  void appendMessageLine(std::string& out);
  void appendClock(std::string& out);

  // A session: a header line, its opening line, the body, a Stop Time line and an
  // empty line before the next one.
  enum class Phase { header, opening, body, stop, gap };

  LogShape shape_;
  std::uint64_t state_;
  Phase phase_ = Phase::header;
  long session_ = 0;
  long bodyLinesLeft_ = 0;
  int day_ = 1;
  long secondOfDay_ = 7200;
};

// The log of about `sizeBytes` bytes (whole lines, so a little more) as one text.
std::string generateLog(LogShape shape, std::uint64_t sizeBytes);

}  // namespace pnscan::bench
