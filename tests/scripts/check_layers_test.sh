#!/usr/bin/env bash
# scripts/check-layers on a small source tree of its own: only os/, console/ and
# main.cc reach the system; any other file, a test or not, that includes a system
# header, <filesystem>, <fstream> or <ctime>, or names a clock of std::chrono or
# std::this_thread, is told with its file and line, and fails the check.
# Usage: check_layers_test.sh
set -euo pipefail

root=$(realpath "$(dirname "$0")/../..")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$root/tests/scripts/checks.sh"

mkdir -p "$work/src/os" "$work/src/console" "$work/src/record" "$work/src/scan"
touch "$work/CMakeLists.txt"
printf '#include <fcntl.h>\n#include <filesystem>\nauto t = std::chrono::steady_clock::now();\n' \
  > "$work/src/os/file.cc"
printf '#include <termios.h>\n#include <signal.h>\n' > "$work/src/console/raw_mode.cc"
printf '#include <unistd.h>\nint main() {}\n' > "$work/src/main.cc"
printf '#include <chrono>\n#include <thread>\n// steady_clock is for os/ alone\n' \
  > "$work/src/record/day.cc"

output=$("$root/scripts/check-layers" "$work" 2>&1) && status=0 || status=$?
expect_equal "a tree that reaches the system only through os/ and console/" "0:" "$status:$output"

cat > "$work/src/record/day.cc" <<'SOURCE'
#include <sys/stat.h>
#include <filesystem>
#include <chrono>
// steady_clock in a comment is no use of it
auto t = std::chrono::steady_clock::now();
void wait() { std::this_thread::yield(); }
SOURCE
printf '#include <fstream>\n#include <ctime>\n' > "$work/src/record/day_test.cc"
printf '#include <csignal>\n#include <dirent.h>\nusing Clock = system_clock;\n' \
  > "$work/src/scan/scan.h"
output=$("$root/scripts/check-layers" "$work" 2>&1) && status=0 || status=$?
expect_equal "the exit status of a tree that breaks the rule" 1 "$status"
expect_equal "each breach, with its file and line" \
"check-layers: src/record/day.cc:1: includes <sys/stat.h>; only os/ and console/ reach the system
check-layers: src/record/day.cc:2: includes <filesystem>; only os/ and console/ reach the system
check-layers: src/record/day.cc:5: names std::chrono::steady_clock; only os/ and console/ reach the system
check-layers: src/record/day.cc:6: names std::this_thread; only os/ and console/ reach the system
check-layers: src/record/day_test.cc:1: includes <fstream>; only os/ and console/ reach the system
check-layers: src/record/day_test.cc:2: includes <ctime>; only os/ and console/ reach the system
check-layers: src/scan/scan.h:1: includes <csignal>; only os/ and console/ reach the system
check-layers: src/scan/scan.h:2: includes <dirent.h>; only os/ and console/ reach the system
check-layers: src/scan/scan.h:3: names system_clock; only os/ and console/ reach the system" \
  "$output"

finish_checks "check-layers checks"
