/*
 * Puts a day's state into words from one table: a name for the report on a single day, and a verb
 * phrase, singular or plural, for a count of days.
 */
#include "audit/day_state.h"

namespace pnscan::audit {
namespace {

// Each state's name, and what one day or several days in it do.
struct StateWords {
  std::string_view name;
  std::string_view one;
  std::string_view several;
};

// A state's value is its index here, so the rows keep the order of DayState's enumerators. A row
// left out at the end would compile and give empty words.
constexpr StateWords kStateWords[kDayStateCount] = {
    {"agrees", "agrees", "agree"},
    {"differs", "differs", "differ"},
    {"holds more than its logs", "holds more than its logs", "hold more than their logs"},
    {"no statistics file", "has no statistics file", "have no statistics file"},
    {"index damaged", "has a damaged index", "have a damaged index"},
    {"log unreadable", "has an unreadable log", "have an unreadable log"},
    {"being written", "is being written", "are being written"},
    {"not checkable", "is not checkable", "are not checkable"},
};

const StateWords& wordsOf(DayState state) { return kStateWords[static_cast<std::size_t>(state)]; }

}  // namespace

std::string_view stateText(DayState state) { return wordsOf(state).name; }

std::string checkText(const DayCheck& check) {
  std::string text(stateText(check.state));
  if (!check.detail.empty()) text.append(": ").append(check.detail);
  return text;
}

// Only 1 takes the singular; 0 reads as several do: "0 differ".
std::string countText(std::size_t count, DayState state) {
  const StateWords& words = wordsOf(state);
  return std::to_string(count) + " " + std::string(count == 1 ? words.one : words.several);
}

}  // namespace pnscan::audit
