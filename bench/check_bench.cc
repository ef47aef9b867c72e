// How long --check and --rescan take on a year of rotated days:
//   pnscan_check_bench PNSCAN_BINARY DIRECTORY [DAYS [MEGABYTES_A_DAY]]
// writes DAYS days (default 365) of MEGABYTES_A_DAY MB of log each (default 10) into
// DIRECTORY/2025, as rotating runs leave them in a year folder: each MM_DD.log two
// generated logs joined, the first a little different every day, and MM_DD.day
// saying where each begins. `pnscan --rescan` then writes their statistics files,
// and `pnscan --check` reads them all back with the page cache warm (best of five),
// and a month of them, so that the memory of a year and of a month stand side by
// side. Prints each run's wall and CPU time, its peak RSS and its last line, and
// removes DIRECTORY.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "log_generator.h"

namespace {

namespace fs = std::filesystem;

struct Measured {
  double wallSeconds = 0;
  double cpuSeconds = 0;
  long peakKib = 0;
  int exitStatus = -1;
  std::string lastLine;
};

double secondsNow() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double secondsOf(const timeval& time) {
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) * 1e-6;
}

// Runs the binary with `arguments` in `directory`, its output to `output`.
Measured run(const std::string& binary, const fs::path& directory,
             const std::vector<std::string>& arguments) {
  const fs::path output = directory / "bench-output.txt";
  const double start = secondsNow();
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(directory.c_str()) != 0) _exit(127);
    const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || dup2(out, STDOUT_FILENO) < 0) _exit(127);
    std::vector<char*> argv = {const_cast<char*>(binary.c_str())};
    for (const std::string& argument : arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(binary.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  Measured measured{.wallSeconds = secondsNow() - start,
                    .cpuSeconds = secondsOf(usage.ru_utime) + secondsOf(usage.ru_stime),
                    .peakKib = usage.ru_maxrss,
                    .exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)};
  std::ifstream lines(output);
  for (std::string line; std::getline(lines, line);) measured.lastLine = line;
  fs::remove(output);
  return measured;
}

void show(const char* what, const Measured& measured, double megabytes) {
  std::printf("  %-34s %7.2f s wall %7.2f s CPU %8.0f MB/s %7.1f MiB peak RSS  exit %d: %s\n", what,
              measured.wallSeconds, measured.cpuSeconds, megabytes / measured.wallSeconds,
              static_cast<double>(measured.peakKib) / 1024.0, measured.exitStatus,
              measured.lastLine.c_str());
}

// The year's days, one file trio a day from 1 January 2025 on; the megabytes written.
double writeYear(const fs::path& folder, int days, double megabytesADay) {
  using namespace std::chrono;
  const auto half = static_cast<std::uint64_t>(megabytesADay * 1e6 / 2);
  const std::string first = pnscan::bench::generateLog({.withStartTime = true, .seed = 1}, half);
  const std::string second = pnscan::bench::generateLog({.withStartTime = true, .seed = 2}, half);
  fs::create_directories(folder);
  double megabytes = 0;
  const sys_days start = 2025y / January / 1d;
  for (int n = 0; n < days; ++n) {
    const year_month_day day{start + std::chrono::days{n % 365}};
    char name[16];
    std::snprintf(name, sizeof name, "%02u_%02u", static_cast<unsigned>(day.month()),
                  static_cast<unsigned>(day.day()));
    std::string own;  // the day's own errors, so that no two days agree in all
    for (int error = 0; error <= n % 17; ++error) own += "Error of the day\r\n";
    std::ofstream log(folder / (std::string(name) + ".log"), std::ios::binary);
    log << own << first << second;
    std::ofstream(folder / (std::string(name) + ".day"), std::ios::binary)
        << "pnscan day 1\r\nlog 0 " << own.size() + first.size() << "\r\nlog "
        << own.size() + first.size() << " " << second.size() << "\r\n";
    megabytes += static_cast<double>(own.size() + first.size() + second.size()) / 1e6;
  }
  return megabytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s PNSCAN_BINARY DIRECTORY [DAYS [MEGABYTES_A_DAY]]\n", argv[0]);
    return 2;
  }
  const std::string binary = fs::absolute(argv[1]).string();
  const fs::path root = fs::absolute(argv[2]);
  const int days = argc > 3 ? std::min(std::atoi(argv[3]), 365) : 365;
  const double megabytesADay = argc > 4 ? std::atof(argv[4]) : 10;
  fs::remove_all(root);
  std::printf("writing %d days of %.0f MB of log in %s\n", days, megabytesADay, root.c_str());
  const double megabytes = writeYear(root / "2025", days, megabytesADay);
  std::printf("%.0f MB of logs, %u processors\n", megabytes, std::thread::hardware_concurrency());

  show("pnscan --rescan (writes them all)", run(binary, root, {"--rescan"}), megabytes);
  run(binary, root, {"--check"});  // the page cache warm for the timed runs
  Measured best;
  for (int round = 0; round < 5; ++round) {
    const Measured measured = run(binary, root, {"--check"});
    if (round == 0 || measured.wallSeconds < best.wallSeconds) best = measured;
  }
  show("pnscan --check (best of 5)", best, megabytes);
  show("pnscan --check of January", run(binary, root, {"--check", "--until", "2025-01-31"}),
       megabytes * std::min(days, 31) / days);
  fs::remove_all(root);
  return best.exitStatus;
}
