// Where a day of the record stands against its logs: the states a check finds, the
// words each is said in, and the detail that goes with it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pnscan::audit {

enum class DayState {
  agrees,            // MM_DD.scn is, byte for byte, what the day's logs give
  differs,           // it is not: figures, heading or bytes differ
  holdsMore,         // it counted more lines than the logs hold: a log never set aside
  noStatisticsFile,  // a log without its MM_DD.scn
  indexDamaged,      // MM_DD.day does not read; compared with MM_DD.log as one log
  logUnreadable,     // MM_DD.log cannot be read
  beingWritten,      // a rotation is under way, or another run holds the day
  notCheckable,      // MM_DD.scn without MM_DD.log: the day was not rotated
};

inline constexpr std::size_t kDayStateCount = 8;

struct DayCheck {
  DayState state = DayState::agrees;
  std::string detail;  // what differs, or why; empty when nothing more is to be said
  // For indexDamaged: why MM_DD.day does not read, and how MM_DD.scn stands to
  // MM_DD.log read as one log (agrees, differs, holdsMore or noStatisticsFile).
  std::string indexDamage;
  DayState asOneLog = DayState::agrees;
  // Whether MM_DD.scn was read for the comparison: false for one that is missing, and
  // for one that could not be opened or read (the detail says why).
  bool statisticsRead = false;
};

// "agrees", "differs", "holds more than its logs", "no statistics file", "index
// damaged", "log unreadable", "being written", "not checkable".
std::string_view stateText(DayState state);

// The state and its detail: "differs: lines 236 (logs: 241)", "agrees".
std::string checkText(const DayCheck& check);

// `count` days in `state`, for the count of a check: "362 agree", "1 differs",
// "2 hold more than their logs".
std::string countText(std::size_t count, DayState state);

}  // namespace pnscan::audit
