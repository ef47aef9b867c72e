// The day range as every request of the record reads it from its command line:
// --days N, --since YYYY-MM-DD, --until YYYY-MM-DD and, for a request that sums its
// days, --by with the periods it takes. Each refusal names the option the user typed,
// and the request where the request decides; a refused command line ends with
// kExitUsage, whichever request refused it.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "record/day_range.h"

namespace pnscan::record {

// The exit status of a command line refused before anything was done: an unknown
// option, a missing or wrong value, options that do not go together.
inline constexpr int kExitUsage = 2;

// A command line refused, with what to tell the user.
struct UsageRefusal {
  std::string message;
};

// The range options of one request.
struct RangeOptions {
  std::string_view request;         // "--history", "--post", "--check", "--rescan"
  std::span<const Period> periods;  // what --by takes, in the order named; none: no --by
};

// Whether `option` is a range option of any request (--days, --since, --until, --by).
bool isRangeOption(std::string_view option);

// What `option` takes as its value ("a number of days", "a date YYYY-MM-DD", "week,
// month or year"), when it is a range option that `options` takes; nothing otherwise.
std::optional<std::string> rangeValueOf(const RangeOptions& options, std::string_view option);

// Reads `value`, the word after `option`, into `selection`. Raises UsageRefusal
// ("--days takes a number of days from 1 to 100000, not \"0\"", "--since takes a date
// as YYYY-MM-DD, not \"2026-13-01\"", "--by takes week, month or year, not \"day\"",
// "--post takes --by week or month, not \"year\"").
// REQUIRES: rangeValueOf(options, option).
void readRangeOption(const RangeOptions& options, std::string_view option,
                     std::string_view value, DaySelection& selection);

// Raises UsageRefusal "REQUEST takes --days or --since and --until, not both" when
// `selection` holds both.
void requireOneRange(const RangeOptions& options, const DaySelection& selection);

}  // namespace pnscan::record
