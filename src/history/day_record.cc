#include "history/day_record.h"

#include <charconv>
#include <vector>

#include "text/day_name.h"
#include "text/failure.h"

namespace pnscan::history {
namespace {

using report::kValueLineCount;
using report::ReportLabels;

// The heading, a line for each figure and the blank line before the last.
constexpr std::size_t kLineCount = kFigureCount + 2;
// Stop times are at most 17 bytes: the split of the heading prefers a tail that fits.
constexpr std::size_t kTimeTextLength = 17;

bool allDigits(std::string_view text) {
  for (char byte : text) {
    if (!text::isDigitByte(byte)) return false;
  }
  return !text.empty();
}

// REQUIRES: a few digits, no more than an int holds.
int digitsValue(std::string_view digits) {
  int value = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return value;
}

// "digits times ten to the power exponent" as a plain decimal, without leading or
// trailing zeros it does not need.
std::string plainDecimal(bool negative, std::string digits, int exponent) {
  digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
  if (digits.empty()) return "0";
  while (exponent < 0 && digits.back() == '0') {
    digits.pop_back();
    ++exponent;
  }
  std::string decimal = negative ? "-" : "";
  const long whole = static_cast<long>(digits.size()) + exponent;
  if (exponent >= 0) {
    decimal.append(digits).append(static_cast<std::size_t>(exponent), '0');
  } else if (whole > 0) {
    decimal.append(digits, 0, whole).append(".").append(digits, whole);
  } else {
    decimal.append("0.").append(static_cast<std::size_t>(-whole), '0').append(digits);
  }
  return decimal;
}

std::vector<std::string_view> splitLines(std::string_view content) {
  std::vector<std::string_view> lines;
  while (!content.empty()) {
    const std::size_t end = content.find('\n');
    std::string_view line = content.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    content.remove_prefix(end + 1);
  }
  return lines;
}

struct Heading {
  std::string_view from;
  std::string_view to;
};

// Line 1 is "TOTAL STATS FROM  " from "  TO  " to. A start text may itself hold
// "  TO  " (a whole log line stands there when the log had no START TIME line), so
// the split is the first one that leaves a stop text of at most 17 bytes.
std::optional<Heading> readHeading(std::string_view line) {
  if (!line.starts_with(ReportLabels::headingFrom)) return std::nullopt;
  line.remove_prefix(ReportLabels::headingFrom.size());
  std::optional<Heading> heading;
  for (std::size_t at = line.find(ReportLabels::headingTo); at != std::string_view::npos;
       at = line.find(ReportLabels::headingTo, at + 1)) {
    heading = Heading{line.substr(0, at), line.substr(at + ReportLabels::headingTo.size())};
    if (heading->to.size() <= kTimeTextLength) break;
  }
  return heading;
}

[[noreturn]] void notAStatisticsFile(std::string_view reason) {
  throw Failure(std::string(reason));
}

Figure figureOfLine(std::string_view line, std::string_view label, std::size_t lineNumber) {
  const std::string where = "line " + std::to_string(lineNumber);
  if (!line.starts_with(label)) {
    notAStatisticsFile(where + " does not begin with \"" + std::string(label) + "\"");
  }
  std::optional<Figure> figure = readFigure(line.substr(label.size()));
  if (!figure) notAStatisticsFile(where + " holds no number after its label");
  return *std::move(figure);
}

}  // namespace

std::optional<Figure> readFigure(std::string_view numberText) {
  if (numberText.empty() || (numberText[0] != ' ' && numberText[0] != '-')) return std::nullopt;
  const bool negative = numberText[0] == '-';
  std::string_view rest = numberText.substr(1);
  const std::size_t mantissaEnd = std::min(rest.find('E'), rest.size());
  std::string_view mantissa = rest.substr(0, mantissaEnd);
  std::string digits;
  int exponent = 0;
  const std::size_t point = mantissa.find('.');
  if (point != std::string_view::npos) {
    const std::string_view fraction = mantissa.substr(point + 1);
    mantissa = mantissa.substr(0, point);
    if (!fraction.empty() && !allDigits(fraction)) return std::nullopt;
    if (mantissa.empty() && fraction.empty()) return std::nullopt;
    digits.append(mantissa).append(fraction);
    exponent = -static_cast<int>(fraction.size());
  } else {
    digits.append(mantissa);
  }
  if (!mantissa.empty() && !allDigits(mantissa)) return std::nullopt;
  if (digits.empty()) return std::nullopt;
  if (mantissaEnd < rest.size()) {
    const std::string_view power = rest.substr(mantissaEnd + 1);
    if (power.size() < 3 || power.size() > 4 || (power[0] != '+' && power[0] != '-') ||
        !allDigits(power.substr(1))) {
      return std::nullopt;
    }
    const int magnitude = digitsValue(power.substr(1));
    exponent += power[0] == '-' ? -magnitude : magnitude;
  }
  Figure figure{.decimal = plainDecimal(negative, std::move(digits), exponent)};
  std::from_chars(figure.decimal.data(), figure.decimal.data() + figure.decimal.size(),
                  figure.value);
  return figure;
}

std::optional<text::CalendarDate> dayOfTimeText(std::string_view timeText) {
  if (timeText.size() < 8 || !allDigits(timeText.substr(0, 2)) || timeText[2] != '-' ||
      !allDigits(timeText.substr(3, 2)) || timeText[5] != '-') {
    return std::nullopt;
  }
  std::size_t yearLength = 0;
  while (6 + yearLength < timeText.size() && text::isDigitByte(timeText[6 + yearLength])) {
    ++yearLength;
  }
  if (yearLength != 2 && yearLength != 4) return std::nullopt;
  int year = digitsValue(timeText.substr(6, yearLength));
  if (yearLength == 2) year += year < 80 ? 2000 : 1900;
  return text::calendarDate(year, digitsValue(timeText.substr(0, 2)),
                            digitsValue(timeText.substr(3, 2)));
}

DayRecord readDayRecord(std::string_view fileName, std::string_view content,
                        int modificationYear) {
  const std::vector<std::string_view> lines = splitLines(content);
  if (lines.size() != kLineCount) {
    notAStatisticsFile("it has " + std::to_string(lines.size()) +
                       (lines.size() == 1 ? " line" : " lines") + ", not " +
                       std::to_string(kLineCount));
  }
  const std::optional<Heading> heading = readHeading(lines[0]);
  if (!heading) {
    notAStatisticsFile("line 1 is not \"TOTAL STATS FROM  ...  TO  ...\"");
  }
  DayRecord record{.fileName = std::string(fileName),
                   .from = std::string(heading->from),
                   .to = std::string(heading->to)};
  // Line 1 is the heading, then a line for each figure, the last after a blank line.
  for (std::size_t i = 0; i < kValueLineCount; ++i) {
    record.figures[i] = figureOfLine(lines[i + 1], kFigures[i].label, i + 2);
  }
  const std::size_t blank = kValueLineCount + 1, last = kLineCount - 1;
  if (lines[blank].find_first_not_of(' ') != std::string_view::npos) {
    notAStatisticsFile("line " + std::to_string(blank + 1) + " is not blank");
  }
  record.figures.back() = figureOfLine(lines[last], kFigures.back().label, last + 1);
  std::optional<text::CalendarDate> day = dayOfTimeText(record.from);
  if (!day) day = text::dayOfFileName(fileName, text::kStatisticsExtension, modificationYear);
  if (!day) notAStatisticsFile("neither its start time nor its name is a date");
  record.day = *day;
  return record;
}

}  // namespace pnscan::history
