#include "support/test_day.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <stdexcept>

namespace pnscan::testing {

namespace {

// The time the kernel gives a new file; the reading of it is not moved by the
// suite's libfaketime, which leaves file times as they are (NO_FAKE_STAT).
std::time_t fileSystemNow() {
  char name[] = "/tmp/pnscan-test-now-XXXXXX";
  const int descriptor = ::mkstemp(name);
  if (descriptor < 0) throw std::runtime_error("cannot make a file in /tmp");
  struct stat status {};
  const int result = ::fstat(descriptor, &status);
  ::close(descriptor);
  ::unlink(name);
  if (result != 0) throw std::runtime_error("cannot read the time of a new file");
  return status.st_mtime;
}

}  // namespace

TestDay::TestDay() {
  const std::time_t now = fileSystemNow();
  std::tm local{};
  localtime_r(&now, &local);
  year_ = local.tm_year + 1900;
  month_ = static_cast<unsigned>(local.tm_mon + 1);
  day_ = static_cast<unsigned>(local.tm_mday);
}

TestDay::TestDay(int year, unsigned month, unsigned day) : year_(year), month_(month), day_(day) {}

std::string TestDay::fileName(const std::string& extension) const {
  char name[16];
  std::snprintf(name, sizeof name, "%02u_%02u", month_, day_);
  return name + extension;
}

std::string TestDay::isoDate() const {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", year_, month_, day_);
  return text;
}

std::string TestDay::clock(const std::string& time, int speed) const {
  const std::string start = "@" + isoDate() + " " + time;
  return speed == 1 ? start : start + " x" + std::to_string(speed);
}

TestDay TestDay::plus(int days) const {
  namespace chrono = std::chrono;
  const chrono::sys_days start{
      chrono::year_month_day{chrono::year{year_}, chrono::month{month_}, chrono::day{day_}}};
  const chrono::year_month_day date{start + chrono::days{days}};
  return {static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
          static_cast<unsigned>(date.day())};
}

int TestDay::daysSince(const TestDay& earlier) const {
  namespace chrono = std::chrono;
  const auto daysOf = [](const TestDay& day) {
    return chrono::sys_days{chrono::year_month_day{chrono::year{day.year_}, chrono::month{day.month_},
                                                   chrono::day{day.day_}}};
  };
  return static_cast<int>((daysOf(*this) - daysOf(earlier)).count());
}

}  // namespace pnscan::testing
