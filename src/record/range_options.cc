/*
 * Turns the words after --days, --since, --until and --by into fields of a DaySelection, and
 * throws UsageRefusal with the user's message when a word does not fit. A caller asks rangeValueOf
 * whether the request takes an option, passes its value to readRangeOption, and calls
 * requireOneRange after the last one, since a clash between options shows only then. Nothing is
 * kept between calls but the caller's selection, so an option given twice keeps its later value.
 */
#include "record/range_options.h"

#include <algorithm>
#include <cassert>

#include "text/text_rules.h"

namespace pnscan::record {
namespace {

constexpr std::string_view kDays = "--days", kSince = "--since", kUntil = "--until",
                           kBy = "--by";

struct PeriodWord {
  Period period;
  std::string_view word;
};
// Read both ways, by wordOf from period to word and by periodOf from word to period; a Period
// without a row here would stop wordOf at its assert.
constexpr PeriodWord kPeriodWords[] = {
    {Period::week, "week"}, {Period::month, "month"}, {Period::year, "year"}};

std::string_view wordOf(Period period) {
  const auto found = std::find_if(std::begin(kPeriodWords), std::end(kPeriodWords),
                                  [period](const PeriodWord& p) { return p.period == period; });
  assert(found != std::end(kPeriodWords));
  return found->word;
}

// "week, month or year", "week or month".
std::string periodList(std::span<const Period> periods) {
  std::string list;
  for (std::size_t i = 0; i < periods.size(); ++i) {
    // With three periods the separators are ", " and then " or "; with two there is only " or "; a
    // single period gets none.
    if (i > 0) list += i + 1 == periods.size() ? " or " : ", ";
    list += wordOf(periods[i]);
  }
  return list;
}

bool takesEveryPeriod(std::span<const Period> periods) {
  return std::all_of(std::begin(kPeriodWords), std::end(kPeriodWords), [&](const PeriodWord& p) {
    return std::find(periods.begin(), periods.end(), p.period) != periods.end();
  });
}

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

int dayCountOf(std::string_view word) {
  int count = 0;
  // Six digits make at most 999999, so the sum below cannot overflow a 32-bit int; a longer word
  // is refused even when leading zeros keep its value small, as in "0000007".
  const bool digits = !word.empty() && word.size() <= 6 &&
                      std::all_of(word.begin(), word.end(), text::isDigitByte);
  for (char byte : digits ? word : std::string_view()) count = count * 10 + (byte - '0');
  if (!digits || count < 1 || count > kMostDays) {
    throw UsageRefusal{std::string(kDays) + " takes a number of days from 1 to " +
                       std::to_string(kMostDays) + ", not " + quoted(word)};
  }
  return count;
}

text::CalendarDate dateOf(std::string_view option, std::string_view word) {
  const std::optional<text::CalendarDate> date = dateOfIsoText(word);
  if (!date) {
    throw UsageRefusal{std::string(option) + " takes a date as YYYY-MM-DD, not " + quoted(word)};
  }
  return *date;
}

// A period the request takes; one it does not is its refusal, any other word the
// option's.
Period periodOf(const RangeOptions& options, std::string_view word) {
  const auto known = std::find_if(std::begin(kPeriodWords), std::end(kPeriodWords),
                                  [word](const PeriodWord& p) { return p.word == word; });
  // The end check comes first because known is dereferenced after it.
  const bool taken =
      known != std::end(kPeriodWords) &&
      std::find(options.periods.begin(), options.periods.end(), known->period) !=
          options.periods.end();
  if (taken) return known->period;
  // When every period is allowed the word itself is at fault, so the message names just --by;
  // otherwise the request's own limit matters and the request is named too, as for "year" after
  // --post.
  if (takesEveryPeriod(options.periods)) {
    throw UsageRefusal{std::string(kBy) + " takes " + periodList(options.periods) + ", not " +
                       quoted(word)};
  }
  throw UsageRefusal{std::string(options.request) + " takes " + std::string(kBy) + " " +
                     periodList(options.periods) + ", not " + quoted(word)};
}

}  // namespace

bool isRangeOption(std::string_view option) {
  return option == kDays || option == kSince || option == kUntil || option == kBy;
}

std::optional<std::string> rangeValueOf(const RangeOptions& options, std::string_view option) {
  if (option == kDays) return "a number of days";
  if (option == kSince || option == kUntil) return "a date YYYY-MM-DD";
  if (option == kBy && !options.periods.empty()) return periodList(options.periods);
  return std::nullopt;
}

void readRangeOption(const RangeOptions& options, std::string_view option,
                     std::string_view value, DaySelection& selection) {
  // Without this precondition the last branch would read any other option's value as a period.
  assert(rangeValueOf(options, option));
  if (option == kDays) {
    selection.lastDays = dayCountOf(value);
  } else if (option == kSince) {
    selection.since = dateOf(option, value);
  } else if (option == kUntil) {
    selection.until = dateOf(option, value);
  } else {
    selection.period = periodOf(options, value);
  }
}

void requireOneRange(const RangeOptions& options, const DaySelection& selection) {
  if (selection.lastDays && (selection.since || selection.until)) {
    throw UsageRefusal{std::string(options.request) +
                       " takes --days or --since and --until, not both"};
  }
}

}  // namespace pnscan::record
