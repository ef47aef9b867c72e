#include "text/text_rules.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "text/failure.h"

namespace pnscan::text {

std::string_view substring(std::string_view line, long start, long count) {
  if (start < 1 || count < 0) {
    throw Failure("invalid column cut: start " + std::to_string(start) + ", count " +
                  std::to_string(count));
  }
  const auto first = static_cast<std::size_t>(start - 1);
  if (first >= line.size()) return {};
  return line.substr(first, static_cast<std::size_t>(count));
}

std::string upperCase(std::string_view line) {
  std::string upper(line);
  for (char& byte : upper) byte = static_cast<char>(upperCaseByte(static_cast<unsigned char>(byte)));
  return upper;
}

bool equalsUpperCased(std::string_view window, std::string_view upperPhrase) {
  if (window.size() != upperPhrase.size()) return false;
  for (std::size_t i = 0; i < window.size(); ++i) {
    if (upperCaseByte(static_cast<unsigned char>(window[i])) !=
        static_cast<unsigned char>(upperPhrase[i])) {
      return false;
    }
  }
  return true;
}

std::string joinText(std::string_view left, std::string_view right) {
  std::string joined;
  joined.reserve(left.size() + right.size());
  joined.append(left).append(right);
  return joined;
}

std::string numberText(std::int64_t value) {
  // The magnitude of the most negative value does not fit its own type.
  const auto magnitude =
      value < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  std::string text(value < 0 ? "-" : " ");
  text += std::to_string(magnitude);
  return text;
}

namespace {

// Significant digits of a single (without trailing zeros) and the power of ten of
// the last of them: magnitude == digits * 10^lastPower.
struct SignificantDigits {
  std::string digits;
  int lastPower = 0;
};

SignificantDigits significantDigits(float magnitude) {
  if (magnitude == 0.0f) return {"0", 0};
  // 16 significant digits of the exact value: d.ddddddddddddddde±XX
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.15e", static_cast<double>(magnitude));
  std::string all;
  all += buffer[0];
  all.append(buffer + 2, 15);
  int firstPower = std::atoi(buffer + 18);

  std::string kept = all.substr(0, 7);
  if (all[7] >= '5') {
    std::size_t i = 7;  // one past the digit the carry reaches
    while (i > 0 && kept[i - 1] == '9') kept[--i] = '0';
    if (i > 0) {
      ++kept[i - 1];
    } else {
      kept.insert(kept.begin(), '1');
      kept.pop_back();
      ++firstPower;
    }
  }
  while (kept.size() > 1 && kept.back() == '0') kept.pop_back();
  const int n = static_cast<int>(kept.size());
  return {kept, firstPower - (n - 1)};
}

std::string plainForm(const std::string& digits, int lastPower) {
  const int n = static_cast<int>(digits.size());
  const int before = n + lastPower;  // digits before the decimal point
  if (lastPower >= 0) return digits + std::string(static_cast<std::size_t>(lastPower), '0');
  std::string text;
  if (before >= 1) {
    text.append(digits, 0, static_cast<std::size_t>(before)).append(".");
    text.append(digits, static_cast<std::size_t>(before));
  } else {
    text.append(".").append(static_cast<std::size_t>(-before), '0').append(digits);
  }
  return text;
}

std::string exponentForm(const std::string& digits, int lastPower) {
  const int n = static_cast<int>(digits.size());
  const int power = lastPower + n - 1;
  std::string text(1, digits[0]);
  if (n > 1) text.append(".").append(digits, 1);
  char exponent[16];
  std::snprintf(exponent, sizeof exponent, "E%c%02d", power < 0 ? '-' : '+', std::abs(power));
  return text + exponent;
}

}  // namespace

std::string numberText(float value) {
  const auto [digits, lastPower] = significantDigits(std::abs(value));
  const int n = static_cast<int>(digits.size());
  const bool plain = n + lastPower <= 7 && lastPower >= -7;
  const char* sign = value < 0.0f ? "-" : " ";
  std::string text(sign);
  text += plain ? plainForm(digits, lastPower) : exponentForm(digits, lastPower);
  return text;
}

std::optional<CalendarDate> calendarDate(int year, int month, int day) {
  const std::chrono::year_month_day date{std::chrono::year{year},
                                         std::chrono::month{static_cast<unsigned>(month)},
                                         std::chrono::day{static_cast<unsigned>(day)}};
  if (!date.ok()) return std::nullopt;
  return CalendarDate{.year = year, .month = month, .day = day};
}

std::string dateText(CalendarDate date) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d-%02d-%04d", date.month % 100, date.day % 100,
                date.year % 10000);
  return buffer;
}

std::size_t wellFormedUtf8Length(std::string_view text, std::size_t at) {
  const auto byteAt = [&text](std::size_t index) {
    return static_cast<unsigned char>(index < text.size() ? text[index] : '\0');
  };
  const unsigned char lead = byteAt(at);
  const std::size_t length = utf8SequenceLength(lead);
  if (length == 0) return 0;
  // The range of the byte after the lead, narrower after four leads: no overlong
  // forms, no surrogates, nothing past U+10FFFF.
  unsigned char low = 0x80, high = 0xBF;
  if (lead == 0xE0) low = 0xA0;
  if (lead == 0xED) high = 0x9F;
  if (lead == 0xF0) low = 0x90;
  if (lead == 0xF4) high = 0x8F;
  if (byteAt(at + 1) < low || byteAt(at + 1) > high) return 0;
  for (std::size_t index = at + 2; index < at + length; ++index) {
    if (!isUtf8Continuation(byteAt(index))) return 0;
  }
  return length;
}

}  // namespace pnscan::text
