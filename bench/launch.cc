// Runs one command for bench/run_bench.py and measures it from close by:
//   pnscan_bench_launch PROGRAM [ARGUMENT...]
// writes "WALL_SECONDS CPU_SECONDS PEAK_RSS_KIB EXIT_STATUS" to descriptor 3 (CPU:
// user and system time of all the command's threads). Being small, it keeps the
// peak RSS that wait4 reports for the child close to the child's own.
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>

namespace {

double secondsOf(const timeval& time) {
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) * 1e-6;
}

double secondsNow() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

}  // namespace

int main(int argc, char** argv) {
  constexpr int kResultDescriptor = 3;
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s PROGRAM [ARGUMENT...]\n", argv[0]);
    return 2;
  }
  const double start = secondsNow();
  const pid_t child = fork();
  if (child == 0) {
    close(kResultDescriptor);
    execv(argv[1], argv + 1);
    _exit(127);
  }
  if (child < 0) return 1;
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) return 1;
  const double wall = secondsNow() - start;
  const int exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  const double cpu = secondsOf(usage.ru_utime) + secondsOf(usage.ru_stime);
  dprintf(kResultDescriptor, "%.6f %.6f %ld %d\n", wall, cpu, usage.ru_maxrss, exitStatus);
  return 0;
}
