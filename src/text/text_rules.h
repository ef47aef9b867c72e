// The byte-text and number rules every module shares: column cuts, upper-casing
// of a to z only, digit bytes, the two print forms of a number, the month-day-year
// date text, the CR LF line end of written files, and the shape of UTF-8 characters
// in the texts that meet a terminal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pnscan::text {

inline constexpr std::string_view kLineEnd = "\r\n";

// The bytes from column `start` (1-based) on, at most `count` of them; empty when
// `start` lies past the end. The view points into `line`.
// Raises Failure when start < 1 or count < 0.
std::string_view substring(std::string_view line, long start, long count);

// Bytes 97 to 122 become 65 to 90; every other byte stays.
std::string upperCase(std::string_view line);

constexpr unsigned char upperCaseByte(unsigned char byte) {
  return byte >= 'a' && byte <= 'z' ? static_cast<unsigned char>(byte - 32) : byte;
}

// Whether `byte` continues a UTF-8 character (10xxxxxx).
constexpr bool isUtf8Continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// How many bytes the UTF-8 character that `lead` begins has: 2 to 4, or 0 when no
// character of two bytes or more begins with it (ASCII, continuation and unused bytes).
constexpr std::size_t utf8SequenceLength(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// The length of the well-formed UTF-8 character of two to four bytes that starts at
// `at` of `text`, or 0 when none does (no overlong forms, no surrogates, nothing
// past U+10FFFF).
std::size_t wellFormedUtf8Length(std::string_view text, std::size_t at);

// True when `window` upper-cased equals `upperPhrase` byte for byte (lengths included).
bool equalsUpperCased(std::string_view window, std::string_view upperPhrase);

std::string joinText(std::string_view left, std::string_view right);

constexpr bool isDigitByte(char byte) { return byte >= '0' && byte <= '9'; }

// Integer form: a sign byte (blank, or "-" for negative values) and the digits.
std::string numberText(std::int64_t value);

// Single-precision form: a sign byte, then at most 7 significant digits in the
// plain form (" 9999999", " .25") or the exponent form (" 1.234568E+07").
std::string numberText(float value);

struct CalendarDate {
  int year;
  int month;  // 1 to 12
  int day;    // 1 to 31
  bool operator==(const CalendarDate&) const = default;
};

// The date of `year`, `month` and `day`; nothing when the calendar has no such day.
std::optional<CalendarDate> calendarDate(int year, int month, int day);

// "MM-DD-YYYY", e.g. "01-05-1996" for 5 January 1996.
std::string dateText(CalendarDate date);

}  // namespace pnscan::text
