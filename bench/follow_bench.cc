// What `pnscan --follow` costs while a log grows and while it lies still:
//   pnscan_follow_bench PNSCAN_BINARY WORK_DIRECTORY [SECONDS] [BYTES_PER_SECOND] [IDLE_BYTES]
// 1. A log that grows by BYTES_PER_SECOND (default 1,000,000) for SECONDS (default 30),
//    a hundred writes a second cut anywhere (inside lines and their CR LF), followed
//    with its JSON lines on a pipe: the CPU time (from wait4) and the peak RSS of the
//    follow, its RSS as it goes, and the delay from each write to the first JSON line
//    whose line count holds that write's last line (median and worst).
// 2. A log of IDLE_BYTES (default 1 GiB) that no one writes, followed for SECONDS once
//    its first update is out: the CPU time of that stretch and of the first reading,
//    and the peak RSS.
// The logs are made in WORK_DIRECTORY and deleted afterwards; then how the figures
// stand against the goals (delay under 200 ms, idle CPU under 1%, RSS flat).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "log_generator.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::duration;

Clock::duration durationOf(double seconds) {
  return std::chrono::duration_cast<Clock::duration>(duration<double>(seconds));
}

// pnscan --follow FILE in `directory`, its standard output on a pipe.
struct Follow {
  pid_t pid = -1;
  int output = -1;
};

Follow startFollow(const std::string& binary, const std::filesystem::path& directory) {
  int pipeEnds[2];
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) std::exit(1);
  const pid_t child = fork();
  if (child == 0) {
    const int nothing = open("/dev/null", O_RDWR);
    if (chdir(directory.c_str()) != 0 || dup2(nothing, 0) < 0 || dup2(pipeEnds[1], 1) < 0) {
      _exit(127);
    }
    char* const environment[] = {const_cast<char*>("PATH=/usr/bin:/bin"),
                                 const_cast<char*>("LC_ALL=C"), nullptr};
    execle(binary.c_str(), binary.c_str(), "--follow", "pn.log", static_cast<char*>(nullptr),
           environment);
    _exit(127);
  }
  close(pipeEnds[1]);
  if (child < 0) std::exit(1);
  return {child, pipeEnds[0]};
}

// The updates a follow writes: when each came and the line count it held.
class Updates {
 public:
  explicit Updates(int output) : reader_([this, output] { read(output); }) {}
  ~Updates() { reader_.join(); }

  struct Update {
    Clock::time_point at;
    long long lines;
  };
  std::vector<Update> taken() {
    std::lock_guard lock(mutex_);
    return updates_;
  }
  std::size_t count() {
    std::lock_guard lock(mutex_);
    return updates_.size();
  }

 private:
  void read(int output) {
    std::string pending;
    char block[65536];
    for (ssize_t count; (count = ::read(output, block, sizeof block)) > 0;) {
      const Clock::time_point at = Clock::now();
      pending.append(block, static_cast<std::size_t>(count));
      for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
        const std::size_t field = pending.rfind("\"lines\":", end);
        const long long lines = field == std::string::npos ? -1 : std::atoll(&pending[field + 8]);
        std::lock_guard lock(mutex_);
        updates_.push_back({at, lines});
        pending.erase(0, end + 1);
      }
    }
    close(output);
  }

  std::mutex mutex_;
  std::vector<Update> updates_;
  std::thread reader_;
};

// User and system time of the whole process so far, from /proc (10 ms steps).
double cpuSecondsOf(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t afterName = text.rfind(')');
  if (afterName == std::string::npos) return -1;
  // Fields 14 and 15 (utime, stime) are the 12th and 13th after the name.
  const char* field = text.c_str() + afterName + 2;
  for (int skip = 0; skip < 11; ++skip) field = std::strchr(field, ' ') + 1;
  char* end = nullptr;
  const double user = std::strtod(field, &end);
  const double system = std::strtod(end, nullptr);
  return (user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// A figure of /proc/PID/status in KiB: "VmRSS" the resident memory now, "VmHWM" its
// peak since the exec (wait4's peak would count the pages of this process that the
// fork shared before it).
long memoryKibOf(pid_t pid, const std::string& name) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(name + ":")) return std::atol(line.c_str() + name.size() + 1);
  }
  return -1;
}

// Ends the follow as a terminal would (SIGTERM); its CPU seconds and peak RSS in KiB.
std::pair<double, long> stopFollow(pid_t pid) {
  const long peak = memoryKibOf(pid, "VmHWM");
  kill(pid, SIGTERM);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  const auto seconds = [](const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) * 1e-6;
  };
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "pnscan --follow ended with status %d\n", status);
  }
  return {seconds(usage.ru_utime) + seconds(usage.ru_stime), peak};
}

void waitForUpdates(Updates& updates, std::size_t count, double seconds) {
  const Clock::time_point deadline = Clock::now() + durationOf(seconds);
  while (updates.count() < count && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

std::string generated(std::uint64_t seed, std::size_t bytes) {
  pnscan::bench::LogGenerator generator({.seed = seed});
  std::string log;
  while (log.size() < bytes) generator.appendLine(log);
  return log;
}

struct Write {
  Clock::time_point at;  // just before the write
  long long lines;       // the lines whose CR the log holds once it is done
};

struct GrowingFigures {
  double cpuSeconds;
  long peakKib;
  std::vector<long> residentKib;  // once a second
  std::vector<double> delays;     // seconds, one a write that ends a line
  std::size_t updates;
};

GrowingFigures followGrowingLog(const std::string& binary, const std::filesystem::path& directory,
                                double seconds, std::size_t bytesPerSecond) {
  constexpr int kWritesPerSecond = 100;
  const std::size_t piece = bytesPerSecond / kWritesPerSecond;
  const auto total = static_cast<std::size_t>(seconds * static_cast<double>(bytesPerSecond));
  const std::string log = generated(7, total + piece);
  const std::filesystem::path path = directory / "pn.log";
  std::ofstream(path, std::ios::binary | std::ios::trunc);
  const Follow follow = startFollow(binary, directory);
  Updates updates(follow.output);
  waitForUpdates(updates, 1, 10);
  const int file = open(path.c_str(), O_WRONLY | O_APPEND);
  std::vector<Write> writes;
  GrowingFigures figures{};
  long long lines = 0;
  const Clock::time_point start = Clock::now();
  const int writeCount = static_cast<int>(seconds * kWritesPerSecond);
  for (int n = 0; n < writeCount; ++n) {
    std::this_thread::sleep_until(start + durationOf(static_cast<double>(n) / kWritesPerSecond));
    const std::string_view bytes =
        std::string_view(log).substr(static_cast<std::size_t>(n) * piece, piece);
    const long long ended = std::count(bytes.begin(), bytes.end(), '\r');
    const Clock::time_point at = Clock::now();
    if (write(file, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::exit(1);
    lines += ended;
    if (ended > 0) writes.push_back({at, lines});
    if (n % kWritesPerSecond == 0) figures.residentKib.push_back(memoryKibOf(follow.pid, "VmRSS"));
  }
  close(file);
  std::this_thread::sleep_for(std::chrono::seconds(1));
  figures.residentKib.push_back(memoryKibOf(follow.pid, "VmRSS"));
  std::tie(figures.cpuSeconds, figures.peakKib) = stopFollow(follow.pid);
  const std::vector<Updates::Update> seen = updates.taken();
  figures.updates = seen.size();
  auto update = seen.begin();
  for (const Write& written : writes) {
    while (update != seen.end() && update->lines < written.lines) ++update;
    if (update == seen.end()) {
      std::fprintf(stderr, "no update showed line %lld\n", written.lines);
      std::exit(1);
    }
    figures.delays.push_back(std::max(0.0, duration<double>(update->at - written.at).count()));
  }
  return figures;
}

struct IdleFigures {
  double firstReadingCpu;
  double idleCpu;
  double firstReadingSeconds;
  std::size_t idleUpdates;
  long peakKib;
};

IdleFigures followIdleLog(const std::string& binary, const std::filesystem::path& directory,
                          double seconds, std::uint64_t size) {
  {
    std::ofstream out(directory / "pn.log", std::ios::binary | std::ios::trunc);
    pnscan::bench::LogGenerator generator({.seed = 11});
    std::string block;
    for (std::uint64_t written = 0; written < size; written += block.size()) {
      block.clear();
      while (block.size() < (std::size_t{1} << 20)) generator.appendLine(block);
      out << block;
    }
  }
  const Clock::time_point start = Clock::now();
  const Follow follow = startFollow(binary, directory);
  Updates updates(follow.output);
  waitForUpdates(updates, 1, 300);
  IdleFigures figures{};
  figures.firstReadingSeconds = duration<double>(Clock::now() - start).count();
  figures.firstReadingCpu = cpuSecondsOf(follow.pid);
  std::this_thread::sleep_for(duration<double>(seconds));
  figures.idleCpu = cpuSecondsOf(follow.pid) - figures.firstReadingCpu;
  figures.idleUpdates = updates.count() - 1;
  figures.peakKib = stopFollow(follow.pid).second;
  return figures;
}

double quantile(std::vector<double> values, double q) {
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(q * static_cast<double>(values.size() - 1))];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: %s PNSCAN_BINARY WORK_DIRECTORY [SECONDS] [BYTES_PER_SECOND] "
                 "[IDLE_BYTES]\n",
                 argv[0]);
    return 2;
  }
  const std::string binary = std::filesystem::absolute(argv[1]).string();
  const std::filesystem::path work = argv[2];
  const double seconds = argc > 3 ? std::atof(argv[3]) : 30;
  const std::size_t rate = argc > 4 ? std::strtoull(argv[4], nullptr, 10) : 1'000'000;
  const std::uint64_t idleSize =
      argc > 5 ? std::strtoull(argv[5], nullptr, 10) : std::uint64_t{1} << 30;
  std::filesystem::create_directories(work);

  const GrowingFigures growing = followGrowingLog(binary, work, seconds, rate);
  std::printf("a log growing by %zu bytes a second for %.0f s, 100 writes a second:\n", rate,
              seconds);
  std::printf("  CPU time        %.2f s (%.1f%% of the wall time)\n", growing.cpuSeconds,
              100 * growing.cpuSeconds / seconds);
  std::printf("  peak RSS        %ld KiB\n", growing.peakKib);
  std::printf("  RSS each second");
  for (const long kib : growing.residentKib) std::printf(" %ld", kib);
  std::printf(" KiB\n");
  std::printf("  updates         %zu (%.1f a second)\n", growing.updates,
              static_cast<double>(growing.updates) / seconds);
  const double median = quantile(growing.delays, 0.5), worst = quantile(growing.delays, 1.0);
  std::printf("  write to update %.1f ms median, %.1f ms at the 99th percentile, %.1f ms worst "
              "(%zu writes)\n",
              median * 1e3, quantile(growing.delays, 0.99) * 1e3, worst * 1e3,
              growing.delays.size());
  std::fflush(stdout);

  const IdleFigures idle = followIdleLog(binary, work, seconds, idleSize);
  std::filesystem::remove_all(work);
  std::printf("a log of %llu bytes that no one writes, followed for %.0f s:\n",
              static_cast<unsigned long long>(idleSize), seconds);
  std::printf("  first reading   %.2f s, %.2f s CPU\n", idle.firstReadingSeconds,
              idle.firstReadingCpu);
  std::printf("  idle CPU time   %.3f s (%.3f%% of the wall time), %zu updates\n", idle.idleCpu,
              100 * idle.idleCpu / seconds, idle.idleUpdates);
  std::printf("  peak RSS        %ld KiB\n", idle.peakKib);

  const long first = growing.residentKib.size() > 1 ? growing.residentKib[1] : 0;
  const long last = growing.residentKib.back();
  std::printf("goals: delay under 200 ms (worst %.1f ms): %s; idle CPU under 1%%: %s; "
              "RSS flat (%ld KiB after 1 s, %ld KiB at the end): %s\n",
              worst * 1e3, worst < 0.2 ? "met" : "MISSED",
              idle.idleCpu < 0.01 * seconds ? "met" : "MISSED", first, last,
              last <= first + first / 10 ? "met" : "MISSED");
  return 0;
}
