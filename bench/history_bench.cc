// How long the history takes on ten years of nightly statistics files:
//   pnscan_history_bench PNSCAN_BINARY [DAYS]
// writes DAYS (default 3,650) statistics files into a temporary directory, in its
// year folders (2017/01_01.scn, as batch runs leave earlier years), then prints the
// best of five runs of reading them all and making each form (the table and charts,
// CSV, JSON, the page, the table by month) of all the days, and of the built
// binary's `--history` on the whole directory, plain into /dev/null.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "history/history_export.h"
#include "history/history_page.h"
#include "history/history_rows.h"
#include "history/history_table.h"
#include "os/system.h"
#include "record/record_directory.h"

namespace {

using Clock = std::chrono::steady_clock;

// A statistics file as a batch run writes it, with figures that vary by day.
std::string statisticsFile(const std::chrono::year_month_day& day, int n) {
  char date[16];
  std::snprintf(date, sizeof date, "%02u-%02u-%02d", static_cast<unsigned>(day.month()),
                static_cast<unsigned>(day.day()), static_cast<int>(day.year()) % 100);
  const int inbound = 800 + (n * 37) % 900, errors = (n * 7) % 11;
  std::ostringstream text;
  text << "TOTAL STATS FROM  " << date << " 02:00:01  TO  " << date << " 23:04:13\r\n"
       << "TOTAL ARCHIVES UNPACKED   ====>  " << 10 + n % 5 << "\r\n"
       << "TOTAL ARCHIVES DELETED    ====>  " << 10 + n % 4 << "\r\n"
       << "TOTAL PKT's PROCESSED     ====>  " << 20 + n % 9 << "\r\n"
       << "TOTAL PKT's DELETED       ====>  " << 20 + n % 7 << "\r\n"
       << "TOTAL NETMAIL MSG's SENT  ====>  " << n % 6 << "\r\n"
       << "TOTAL NETMAIL MSG's RCV'D ====>  " << n % 13 << "\r\n"
       << "INBOUND ECHOMAIL MSG's    ====>  " << inbound << "\r\n"
       << "OUTBOUND ECHOMAIL MSG's   ====>  " << inbound / 5 << "\r\n"
       << "DUPLICATES TRASHED        ====>  " << n % 17 << "\r\n"
       << "TOTAL ERRORS OCCURED      ====>  " << errors << "\r\n"
       << "FATAL ERRORS OCCURED      ====>  " << n % 3 << "\r\n"
       << std::string(27, ' ') << "\r\n"
       << "TOTAL LINES PROCESSED     ====>  " << 2000 + inbound * 2 << "\r\n";
  return text.str();
}

// The directories, one a year, holding `days` files from 1 January 2017 on.
std::vector<std::string> writeYears(const std::filesystem::path& root, int days) {
  using namespace std::chrono;
  std::vector<std::string> years;
  const sys_days first = 2017y / January / 1d;
  for (int n = 0; n < days; ++n) {
    const year_month_day day{first + std::chrono::days{n}};
    const std::filesystem::path directory = root / std::to_string(static_cast<int>(day.year()));
    if (years.empty() || years.back() != directory.string()) {
      std::filesystem::create_directory(directory);
      years.push_back(directory.string());
    }
    char name[16];
    std::snprintf(name, sizeof name, "%02u_%02u.scn", static_cast<unsigned>(day.month()),
                  static_cast<unsigned>(day.day()));
    std::ofstream(directory / name, std::ios::binary) << statisticsFile(day, n);
  }
  return years;
}

double bestSeconds(const std::function<void()>& run) {
  double best = 1e9;
  for (int round = 0; round < 5; ++round) {
    const Clock::time_point start = Clock::now();
    run();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
  }
  return best;
}

std::vector<pnscan::record::DayRecord> readAll(const std::filesystem::path& root) {
  std::ostringstream skipped;
  pnscan::os::RealSystem system;
  return pnscan::record::readHistory(system, root.string(), skipped);
}

void runBinary(const std::string& binary, const std::string& directory) {
  std::fflush(stdout);  // or the child's freopen writes the buffer out again
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(directory.c_str()) != 0) _exit(127);
    std::freopen("/dev/null", "w", stdout);
    execl(binary.c_str(), binary.c_str(), "--history", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s --history failed in %s\n", binary.c_str(), directory.c_str());
    std::exit(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s PNSCAN_BINARY [DAYS]\n", argv[0]);
    return 2;
  }
  const std::string binary = std::filesystem::absolute(argv[1]).string();
  const int dayCount = argc > 2 ? std::atoi(argv[2]) : 3650;
  char pattern[] = "/tmp/pnscan-history-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  const std::filesystem::path root = pattern;
  const std::vector<std::string> years = writeYears(root, dayCount);

  const std::vector<pnscan::record::DayRecord> days = readAll(root);
  std::printf("history of %zu statistics files in %zu directories (best of 5 runs)\n",
              days.size(), years.size());
  std::size_t bytes = 0;
  const auto show = [&](const char* what, const std::function<std::string()>& form) {
    const double seconds = bestSeconds([&] {
      const std::vector<pnscan::record::DayRecord> read = readAll(root);
      bytes = form().size();
      if (read.size() != days.size()) std::exit(1);
    });
    std::printf("  read and %-22s %8.1f ms  (%zu bytes)\n", what, seconds * 1e3, bytes);
  };
  using pnscan::history::Period;
  const auto rows = [&](Period period) { return pnscan::history::historyRows(days, period, true); };
  show("shown as table+charts", [&] { return pnscan::history::historyText(rows(Period::day), Period::day, {}); });
  show("written as CSV", [&] { return pnscan::history::historyCsv(rows(Period::day), Period::day); });
  show("written as JSON", [&] { return pnscan::history::historyJson(rows(Period::day), Period::day); });
  show("written as web page", [&] {
    return pnscan::history::historyPage(rows(Period::day), Period::day, {.version = "bench"});
  });
  show("summed by month", [&] { return pnscan::history::historyText(rows(Period::month), Period::month, {}); });
  const double binarySeconds = bestSeconds([&] { runBinary(binary, root.string()); });
  std::printf("  pnscan --history on the whole directory: %.1f ms\n", binarySeconds * 1e3);
  std::filesystem::remove_all(root);
  return 0;
}
