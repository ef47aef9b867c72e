#!/usr/bin/env python3
"""Times `pnscan B` against `wc -l` and against the floor of a scan on two
generated logs of about a gibibyte: one with a START TIME line near its start and
one without. The floor (pnscan_bench_floor) only preads the log in 1 MiB blocks on
T threads and counts its CR bytes.

Each log is timed in rows: pinned to one core, to two cores, and on all the cores
this script may use (taskset it to choose them). In each row the commands take
turns, round after round, with the page cache warm, and each is run --repeats
times; the floor runs on as many threads as pnscan starts there (as many as the
cores, at most eight). pnscan runs once with its output on /dev/null and once on a
pseudo-terminal of 80x25. For each command the script prints the median wall time,
the MB/s of the log it gives, the peak resident memory (from wait4), the median as
a ratio to that of `wc -l` and to that of the floor, and the median CPU time (user
and system, all threads); then how the figures stand against the targets. A pty
figure of +x% is that much slower than the /dev/null one.

usage: bench/run_bench.py BUILD_DIR [--size BYTES] [--repeats N] [--work DIR] [--keep]
"""

import argparse
import fcntl
import os
import pty
import shutil
import statistics
import struct
import subprocess
import sys
import termios
import threading
import time

# Ratios of medians: on one core to wc -l, with and without a START TIME line; on
# two cores to wc -l; on all cores to the floor at pnscan's own thread count.
TARGET_ONE_CORE_WITH_START_TIME = 1.5
TARGET_ONE_CORE_WITHOUT_START_TIME = 1.6
TARGET_TWO_CORES = 1.0
TARGET_ALL_CORES_TO_FLOOR = 1.5
MOST_SCAN_THREADS = 16
TARGET_PEAK_RSS_MIB = 16
TARGET_PTY_EXCESS = 0.05

PTY = "pty"

# Every command runs in the same small, fixed environment.
BASE_ENVIRONMENT = {"PATH": "/usr/bin:/bin", "LC_ALL": "C"}


def run_timed(launcher, argv, cwd, environment, output, cores):
    """Runs argv to its end on `cores` through the launcher, which times it from close
    by, with its output on `output`: PTY, or the path of a file; returns (wall
    seconds, CPU seconds, peak RSS in KiB, exit status)."""
    on_pty = output == PTY
    if on_pty:
        master, terminal = pty.openpty()
        fcntl.ioctl(terminal, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        drained = threading.Thread(target=drain, args=(master,))
    else:
        terminal = os.open(output, os.O_RDWR | os.O_CREAT | os.O_TRUNC, 0o644)
    result_read, result_write = os.pipe()
    pid = os.fork()
    if pid == 0:
        try:
            os.sched_setaffinity(0, cores)
            os.close(result_read)
            os.chdir(cwd)
            if on_pty:
                os.close(master)
                os.login_tty(terminal)
            else:
                for descriptor in (0, 1, 2):
                    os.dup2(terminal, descriptor)
            if result_write == 3:
                os.set_inheritable(3, True)
            else:
                os.dup2(result_write, 3)
            os.execve(launcher, [launcher] + argv, environment)
        finally:
            os._exit(127)
    os.close(terminal)
    os.close(result_write)
    if on_pty:
        drained.start()
    with os.fdopen(result_read) as result:
        measured = result.read().split()
    _, status = os.waitpid(pid, 0)
    if on_pty:
        drained.join()
        os.close(master)
    if os.waitstatus_to_exitcode(status) != 0 or len(measured) != 4:
        sys.exit(f"cannot time {' '.join(argv)}")
    return float(measured[0]), float(measured[1]), int(measured[2]), int(measured[3])


def drain(master):
    """Reads what the program shows on the pseudo-terminal, until it is closed."""
    try:
        while os.read(master, 65536):
            pass
    except OSError:
        pass


def make_log(make_log_binary, path, size, with_start_time):
    stamp = path + ".size"
    if os.path.exists(path) and os.path.exists(stamp):
        with open(stamp) as existing:
            if existing.read() == str(size):
                return
    argv = [make_log_binary, path, str(size)]
    if not with_start_time:
        argv.append("--no-start-time")
    print("generating", path, flush=True)
    subprocess.run(argv, check=True)
    with open(stamp, "w") as written:
        written.write(str(size))


def warm(path):
    with open(path, "rb") as log:
        while log.read(1 << 20):
            pass


def line_count(path):
    output = subprocess.run(["wc", "-l", path], check=True, capture_output=True, text=True)
    return int(output.stdout.split()[0])


def bench_row(args, pnscan, log, label, cores, with_grep):
    """Times the commands on `log` pinned to `cores`; returns the medians and peaks."""
    scratch = os.path.join(args.work, label.replace(" ", "_"))
    os.makedirs(scratch, exist_ok=True)
    with open(os.path.join(scratch, "PNSCAN.CFG"), "wb") as configuration:
        configuration.write(os.path.abspath(log).encode() + b"\r\nN\r\n")
    pnscan_environment = dict(BASE_ENVIRONMENT, PNSCAN_PAUSE="0", TERM="xterm")
    threads = min(len(cores), MOST_SCAN_THREADS)
    # grep stops at the first match when its output is /dev/null, so the counts of
    # wc, grep and the floor go to a file.
    counts = os.path.join(scratch, "counts.txt")
    floor = f"floor, {threads} thread{'s' if threads > 1 else ''}"
    commands = [
        ("pnscan B > /dev/null", [pnscan, "B"], pnscan_environment, os.devnull),
        ("pnscan B on a pty", [pnscan, "B"], pnscan_environment, PTY),
        ("wc -l", [shutil.which("wc"), "-l", log], BASE_ENVIRONMENT, counts),
        (floor, [args.floor, log, str(threads)], BASE_ENVIRONMENT, counts),
    ]
    if with_grep:
        commands.append(("grep -c Error", [shutil.which("grep"), "-c", "Error", log],
                         BASE_ENVIRONMENT, counts))
    warm(log)
    samples = {name: [] for name, *_ in commands}
    cpu = {name: [] for name, *_ in commands}
    peaks = {name: 0 for name, *_ in commands}
    # A first round warms the cache and the binaries and is not counted.
    for round_number in range(args.repeats + 1):
        for name, argv, environment, output in commands:
            wall, seconds, peak, status = run_timed(args.launcher, argv, scratch, environment,
                                                    output, cores)
            if status != 0:
                sys.exit(f"{name} ended with status {status}")
            if round_number > 0:
                samples[name].append(wall)
                cpu[name].append(seconds)
                peaks[name] = max(peaks[name], peak)

    size = os.path.getsize(log)
    medians = {name: statistics.median(walls) for name, walls in samples.items()}
    print(f"\n{label}, {len(cores)} core{'s' if len(cores) > 1 else ''} "
          f"({','.join(str(core) for core in sorted(cores))}), {args.repeats} runs of each command")
    print(f"  {'command':<22}{'median s':>10}{'min s':>9}{'max s':>9}{'MB/s':>9}"
          f"{'peak RSS MiB':>14}{'x wc -l':>9}{'x floor':>9}{'CPU s':>8}")
    for name, walls in samples.items():
        print(f"  {name:<22}{medians[name]:>10.3f}{min(walls):>9.3f}{max(walls):>9.3f}"
              f"{size / medians[name] / 1e6:>9.0f}{peaks[name] / 1024:>14.1f}"
              f"{medians[name] / medians['wc -l']:>9.2f}{medians[name] / medians[floor]:>9.2f}"
              f"{statistics.median(cpu[name]):>8.3f}")
    scan = medians["pnscan B > /dev/null"]
    return {
        "to wc": scan / medians["wc -l"],
        "to floor": scan / medians[floor],
        "peak": max(peaks["pnscan B > /dev/null"], peaks["pnscan B on a pty"]) / 1024,
        "pty excess": medians["pnscan B on a pty"] / scan - 1,
    }


def verdict(holds):
    return "met" if holds else "MISSED"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build", help="the build directory (holds pnscan and bench/)")
    parser.add_argument("--size", type=int, default=1 << 30, help="log size in bytes")
    parser.add_argument("--repeats", type=int, default=11, help="timed runs of each command")
    parser.add_argument("--work", help="where the logs go (default BUILD/bench-data)")
    parser.add_argument("--keep", action="store_true", help="keep the logs for the next run")
    args = parser.parse_args()
    args.repeats = max(args.repeats, 5)
    args.work = os.path.abspath(args.work or os.path.join(args.build, "bench-data"))
    pnscan = os.path.abspath(os.path.join(args.build, "pnscan"))
    make_log_binary = os.path.abspath(os.path.join(args.build, "bench", "pnscan_make_log"))
    args.launcher = os.path.abspath(os.path.join(args.build, "bench", "pnscan_bench_launch"))
    args.floor = os.path.abspath(os.path.join(args.build, "bench", "pnscan_bench_floor"))
    os.makedirs(args.work, exist_ok=True)

    with_log = os.path.join(args.work, "with_start_time.log")
    without_log = os.path.join(args.work, "without_start_time.log")
    make_log(make_log_binary, with_log, args.size, True)
    make_log(make_log_binary, without_log, args.size, False)

    commit = subprocess.run(["git", "describe", "--always", "--dirty"], capture_output=True,
                            text=True, cwd=os.path.dirname(os.path.abspath(__file__)))
    allowed = sorted(os.sched_getaffinity(0))
    rows = {"1 core": {allowed[0]}, "2 cores": set(allowed[:2]), "all cores": set(allowed)}
    print(f"pnscan {commit.stdout.strip() or '(no git)'}, {os.cpu_count()} cores "
          f"(this run may use {len(allowed)}), {cpu_model()}")
    print("command: bench/run_bench.py " + " ".join(sys.argv[1:]))
    figures = {}
    try:
        for log, label in ((with_log, "with START TIME"), (without_log, "without START TIME")):
            print(f"\n{label}: {log}, {os.path.getsize(log)} bytes, {line_count(log)} lines")
            for row, cores in rows.items():
                figures[label, row] = bench_row(args, pnscan, log, label, cores,
                                                with_grep=row == "all cores")
    finally:
        if not args.keep:
            for path in (with_log, without_log):
                for name in (path, path + ".size"):
                    if os.path.exists(name):
                        os.remove(name)

    print("\ntargets:")
    for label, most in (("with START TIME", TARGET_ONE_CORE_WITH_START_TIME),
                        ("without START TIME", TARGET_ONE_CORE_WITHOUT_START_TIME)):
        ratio = figures[label, "1 core"]["to wc"]
        print(f"  1 core, {label + ':':<20} {ratio:.2f} x wc -l (at most {most}): "
              f"{verdict(ratio <= most)}")
    for label in ("with START TIME", "without START TIME"):
        ratio = figures[label, "2 cores"]["to wc"]
        print(f"  2 cores, {label + ':':<19} {ratio:.2f} x wc -l (at most {TARGET_TWO_CORES}): "
              f"{verdict(ratio <= TARGET_TWO_CORES)}")
    for label in ("with START TIME", "without START TIME"):
        ratio = figures[label, "all cores"]["to floor"]
        print(f"  all cores, {label + ':':<17} {ratio:.2f} x the floor "
              f"(at most {TARGET_ALL_CORES_TO_FLOOR}): {verdict(ratio <= TARGET_ALL_CORES_TO_FLOOR)}")
    peak = max(row["peak"] for row in figures.values())
    print(f"  peak RSS:                    {peak:.1f} MiB (under {TARGET_PEAK_RSS_MIB}): "
          f"{verdict(peak < TARGET_PEAK_RSS_MIB)}")
    for (label, row), row_figures in figures.items():
        excess = row_figures["pty excess"]
        print(f"  pty, {label}, {row}: {excess * 100:+.1f}% of /dev/null "
              f"(within {TARGET_PTY_EXCESS * 100:.0f}%): {verdict(excess <= TARGET_PTY_EXCESS)}")


def cpu_model():
    try:
        with open("/proc/cpuinfo") as cpuinfo:
            for line in cpuinfo:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return "unknown CPU"


if __name__ == "__main__":
    main()
