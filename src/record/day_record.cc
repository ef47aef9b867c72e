#include "record/day_record.h"

#include <charconv>

#include "text/failure.h"

namespace pnscan::record {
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
    const auto split = static_cast<std::size_t>(whole);
    decimal.append(digits, 0, split).append(".").append(digits, split);
  } else {
    decimal.append("0.").append(static_cast<std::size_t>(-whole), '0').append(digits);
  }
  return decimal;
}

// The time text whose first bytes are `start`, `length` bytes in all.
std::string cutText(std::string_view start, std::uint64_t length) {
  if (length <= kMostTextBytes) return std::string(start);
  return std::string(start.substr(0, kMostTextBytes)) + " [" +
         std::to_string(length - kMostTextBytes) + " bytes more]";
}

// The number of lines of `content`: those ended by CR LF, and a last piece.
std::size_t lineCount(std::string_view content) {
  std::size_t count = 0;
  for (std::size_t at = content.find(text::kLineEnd); at != std::string_view::npos;
       at = content.find(text::kLineEnd, at + 2)) {
    ++count;
  }
  const bool lastPiece = !content.empty() && !content.ends_with(text::kLineEnd);
  return count + (lastPiece ? 1 : 0);
}

// Lines 2 to 14.
using LastLines = std::array<std::string_view, kLineCount - 1>;

// Cuts `end` at CR LF from its end into the lines after the heading; gives where
// the heading's own CR LF stands, nothing when `end` has no such fourteen line ends.
std::optional<std::size_t> cutLastLines(std::string_view end, LastLines& lines) {
  if (!end.ends_with(text::kLineEnd)) return std::nullopt;
  std::size_t lineEnd = end.size() - text::kLineEnd.size();
  for (std::size_t n = lines.size(); n-- > 0;) {
    const std::size_t previous =
        lineEnd == 0 ? std::string_view::npos : end.rfind(text::kLineEnd, lineEnd - 1);
    if (previous == std::string_view::npos) return std::nullopt;
    const std::size_t lineStart = previous + text::kLineEnd.size();
    lines[n] = end.substr(lineStart, lineEnd - lineStart);
    lineEnd = previous;
  }
  return lineEnd;
}

// Where the stop time's text starts in `heading` (the end of the heading, after its
// fixed start when that is there): after the first "  TO  " that leaves at most 17
// bytes (a start text may hold "  TO  " itself, a whole log line standing there when
// the log had no START TIME line), else after the last one.
std::optional<std::size_t> stopTextStart(std::string_view heading) {
  const std::size_t window = kTimeTextLength + ReportLabels::headingTo.size();
  std::size_t at = heading.find(ReportLabels::headingTo,
                                heading.size() > window ? heading.size() - window : 0);
  if (at == std::string_view::npos) at = heading.rfind(ReportLabels::headingTo);
  if (at == std::string_view::npos) return std::nullopt;
  return at + ReportLabels::headingTo.size();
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
  const auto [end, error] = std::from_chars(
      figure.decimal.data(), figure.decimal.data() + figure.decimal.size(), figure.value);
  // A figure beyond a double (a hand-edited 1.5E+309) scales as the largest one.
  if (error == std::errc::result_out_of_range && figure.decimal.find_first_of("123456789") <
                                                     figure.decimal.find('.')) {
    figure.value = negative ? -kLargestValue : kLargestValue;
  }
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

DayRecord readDayRecord(std::string_view fileName, FileExcerpt file, text::CalendarDate day) {
  // The last piece read holds lines 2 to 14 and the heading's end.
  const bool cut = file.omitted > 0;
  const std::string_view end = cut ? file.tail : file.head;
  LastLines lines;
  const std::optional<std::size_t> headingEnd = cutLastLines(end, lines);
  if (!headingEnd && cut) {
    notAStatisticsFile("its last " + std::to_string(end.size()) +
                       " bytes are not the last lines of a statistics file");
  }
  if (!headingEnd) {
    const std::size_t count = lineCount(file.head);
    notAStatisticsFile("it has " + std::to_string(count) + (count == 1 ? " line" : " lines") +
                       ", not " + std::to_string(kLineCount));
  }
  // The heading: the head, what was omitted, then the bytes of the tail before line 2.
  const std::string_view headingTail = end.substr(0, *headingEnd);
  const std::string_view head = cut ? file.head : headingTail;
  const std::size_t fixedStart = ReportLabels::headingFrom.size();
  if (!head.starts_with(ReportLabels::headingFrom)) {
    notAStatisticsFile("line 1 is not \"TOTAL STATS FROM  ...  TO  ...\"");
  }
  const std::size_t searchFrom = cut ? 0 : fixedStart;
  const std::optional<std::size_t> stop = stopTextStart(headingTail.substr(searchFrom));
  if (!stop) notAStatisticsFile("line 1 is not \"TOTAL STATS FROM  ...  TO  ...\"");
  const std::size_t stopAt = searchFrom + *stop;
  const std::size_t startEnd = stopAt - ReportLabels::headingTo.size();
  const std::string_view startBytes =
      cut ? head.substr(fixedStart) : headingTail.substr(fixedStart, startEnd - fixedStart);
  const std::uint64_t startLength =
      cut ? startBytes.size() + file.omitted + startEnd : startBytes.size();
  const std::string_view stopBytes = headingTail.substr(stopAt);
  DayRecord record{.day = day,
                   .fileName = std::string(fileName),
                   .from = cutText(startBytes, startLength),
                   .to = cutText(stopBytes, stopBytes.size())};
  // Lines 2 to 12 hold a figure each, line 13 is blank, line 14 holds the last one.
  for (std::size_t i = 0; i < kValueLineCount; ++i) {
    record.figures[i] = figureOfLine(lines[i], kFigures[i].label, i + 2);
  }
  const std::size_t blank = kValueLineCount, last = lines.size() - 1;
  if (lines[blank].find_first_not_of(' ') != std::string_view::npos) {
    notAStatisticsFile("line " + std::to_string(blank + 2) + " is not blank");
  }
  record.figures.back() = figureOfLine(lines[last], kFigures.back().label, last + 2);
  return record;
}

std::vector<std::string> reportLinesOf(const DayRecord& record, FileExcerpt file) {
  LastLines lines;
  cutLastLines(file.omitted > 0 ? file.tail : file.head, lines);
  std::vector<std::string> report = {std::string(ReportLabels::headingFrom) + record.from +
                                     std::string(ReportLabels::headingTo) + record.to};
  report.insert(report.end(), lines.begin(), lines.end());
  return report;
}

}  // namespace pnscan::record
