#include "console/timed_pause.h"

#include <cstdlib>
#include <string_view>
#include <thread>

#include "text/text_rules.h"

namespace pnscan::console {
namespace {

// Longer asks are cut to this: a day is more than anyone reads a report for, and it
// keeps the length far from what a count of nanoseconds can hold.
constexpr std::chrono::hours kLongestPause{24};

}  // namespace

std::optional<std::chrono::nanoseconds> pauseLength(const char* value) {
  if (value == nullptr) return std::nullopt;
  const std::string_view text = value;
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  if (whole.empty() && fraction.empty()) return std::nullopt;
  for (char c : whole) {
    if (!text::isDigitByte(c)) return std::nullopt;
  }
  for (char c : fraction) {
    if (!text::isDigitByte(c)) return std::nullopt;
  }
  // Whole seconds digit by digit, stopping once past the longest pause.
  const std::int64_t longest = std::chrono::seconds(kLongestPause).count();
  std::int64_t seconds = 0;
  for (char c : whole) {
    seconds = seconds * 10 + (c - '0');
    if (seconds > longest) return kLongestPause;
  }
  std::int64_t nanoseconds = 0;
  std::int64_t scale = 100'000'000;
  for (char c : fraction) {
    nanoseconds += (c - '0') * scale;
    scale /= 10;
  }
  const std::chrono::nanoseconds length =
      std::chrono::seconds(seconds) + std::chrono::nanoseconds(nanoseconds);
  return std::min<std::chrono::nanoseconds>(length, kLongestPause);
}

std::chrono::nanoseconds pauseLengthFor(const char* value, bool outputIsTerminal) {
  const std::chrono::nanoseconds fallback =
      outputIsTerminal ? std::chrono::nanoseconds(kDefaultPause) : std::chrono::nanoseconds::zero();
  return pauseLength(value).value_or(fallback);
}

TimedPause TimedPause::fromEnvironment(bool outputIsTerminal) {
  return TimedPause(pauseLengthFor(std::getenv("PNSCAN_PAUSE"), outputIsTerminal));
}

void TimedPause::shortPause() {
  if (length_ > std::chrono::nanoseconds::zero()) std::this_thread::sleep_for(length_);
}

}  // namespace pnscan::console
