// The names of a day's files: MM_DD.scn, the statistics a batch run writes, and
// MM_DD.log, the log it sets aside. One rule makes such a name from a date and reads
// the date back from it, for the batch run and the history alike.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "text/text_rules.h"

namespace pnscan::text {

inline constexpr std::string_view kStatisticsExtension = ".scn";
inline constexpr std::string_view kRotatedLogExtension = ".log";

// "MM_DD" + `extension`, from the month and day of `date`: "03_05.scn".
std::string dayFileName(CalendarDate date, std::string_view extension);

// Whether `name` is "MM_DD" + `extension`: two digits, "_", two digits, whether or
// not they name a day.
bool isDayFileName(std::string_view name, std::string_view extension);

struct MonthAndDay {
  int month = 0;
  int day = 0;
};

// The month and day that `name` ("MM_DD" + `extension`) spells, whether or not any
// year has them; nothing for a name of another form.
std::optional<MonthAndDay> monthAndDayOfFileName(std::string_view name,
                                                 std::string_view extension);

// The day of `year` that `name` ("MM_DD" + `extension`) names; nothing for a name of
// another form or a day that `year` does not have ("13_01", "02_29" in 2023).
std::optional<CalendarDate> dayOfFileName(std::string_view name, std::string_view extension,
                                          int year);

}  // namespace pnscan::text
