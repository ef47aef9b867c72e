#!/usr/bin/env bash
# The set-up scripts as a newcomer meets them: scripts/install-deps.sh asks for the
# packages of the step it is given and no others, and as root shows what it installs
# and apt's own output (dpkg-query, apt-get and id are stand-ins here, so nothing is
# installed); the Makefile's program targets need only the build step's packages and
# every target keeps to JOBS; warnings are errors in the builds of the tests alone,
# the unit tests run again with the asserts on and make fuzz runs every fuzz target;
# scripts/demo.sh leaves no scratch directory behind; scripts/test-clocks, run by an
# ordinary user, moves the suite's clock with the libfaketime its build found.
# Usage: set_up_test.sh PNSCAN_BINARY
set -euo pipefail

root=$(realpath "$(dirname "$0")/../..")
binary=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$root/tests/scripts/checks.sh"

# Stand-ins: every package not named in FAKE_INSTALLED is missing; apt-get notes its
# arguments and talks as apt does; id -u says FAKE_UID.
mkdir "$work/bin"
cat > "$work/bin/dpkg-query" <<'STUB'
#!/usr/bin/env bash
package=${!#}
[[ " ${FAKE_INSTALLED:-} " == *" $package "* ]] && printf 'install ok installed' && exit 0
exit 1
STUB
cat > "$work/bin/apt-get" <<'STUB'
#!/usr/bin/env bash
echo "apt-get $*" >> "$FAKE_APT_LOG"
echo "Setting up the packages (fake apt)"
STUB
cat > "$work/bin/id" <<'STUB'
#!/usr/bin/env bash
echo "${FAKE_UID:-0}"
STUB
chmod +x "$work/bin/"*

# The few tools the script runs besides the stand-ins, alone on its PATH, so that the
# machine's sudo is there only where a test puts a stand-in of it.
mkdir "$work/tools" "$work/sudo"
ln -s "$(command -v bash)" "$(command -v grep)" "$work/tools/"
printf '#!/bin/sh\nexit 1\n' > "$work/sudo/sudo"
chmod +x "$work/sudo/sudo"

run_install_deps() {  # step, uid, installed packages[, sudo]; prints stdout and stderr
  : > "$work/apt.log"
  local path=$work/bin:$work/tools
  [ -z "${4:-}" ] || path=$work/bin:$work/sudo:$work/tools
  PATH=$path FAKE_UID=$2 FAKE_INSTALLED=$3 FAKE_APT_LOG="$work/apt.log" \
    "$root/scripts/install-deps.sh" "$1" 2>&1
}

build_packages="cmake ninja-build g++"
for test_package in clang libclang-rt-14-dev libgtest-dev libgmock-dev libbenchmark-dev \
                    libvterm-dev mandoc dpkg-dev lintian systemd faketime crashmail \
                    prometheus prometheus-node-exporter; do
  # The program's step asks for none of the tests' packages.
  output=$(run_install_deps build 0 "")
  expect_lacks "build step as root" "$(cat "$work/apt.log")" "$test_package"
  output=$(run_install_deps test 0 "")
  expect_contains "test step as root" "$(cat "$work/apt.log")" " $test_package"
done

# The package's step asks for its packaging tools, not for the tests' checkers.
output=$(run_install_deps deb 0 "")
expect_contains "deb step as root" "$(cat "$work/apt.log")" "install -y $build_packages dpkg-dev file"
expect_lacks "deb step as root" "$(cat "$work/apt.log")" "lintian"

output=$(run_install_deps build 0 "")
expect_contains "build step as root, apt" "$(cat "$work/apt.log")" "install -y $build_packages"
expect_contains "build step as root, what it installs" "$output" "installing"
expect_contains "build step as root, what it installs" "$output" "$build_packages"
expect_contains "build step as root, apt's output" "$output" "Setting up the packages (fake apt)"

# As another user it names the packages and the command that installs them as root,
# through sudo only where there is one.
if output=$(run_install_deps build 1000 ""); then fail "build step as a user: no failure"; fi
expect_contains "build step as a user" "$output" \
  "install them as root (su - first): apt-get install -y $build_packages"
expect_lacks "build step as a user, no sudo" "$output" "sudo"
[ -s "$work/apt.log" ] && fail "build step as a user: apt-get ran"
if output=$(run_install_deps build 1000 "" sudo); then fail "build step as a user: no failure"; fi
expect_contains "build step as a user, with sudo" "$output" \
  "install them as root: sudo apt-get install -y $build_packages"
[ -s "$work/apt.log" ] && fail "build step as a user with sudo: apt-get ran"

output=$(run_install_deps build 0 "$build_packages")
[ -z "$output" ] || fail "build step with everything installed: said $output"
[ -s "$work/apt.log" ] && fail "build step with everything installed: apt-get ran"

# The Makefile: the program's targets take the build step, the tests the test step,
# and every build and test run keeps to JOBS.
for target in build demo install; do
  plan=$(make -s -n -C "$root" BUILD="$work/never-built" JOBS=3 "$target")
  expect_contains "make $target" "$plan" "install-deps.sh build"
  expect_lacks "make $target" "$plan" "install-deps.sh test"
  expect_contains "make $target" "$plan" "-DBUILD_TESTING=OFF"
  expect_contains "make $target" "$plan" "-j 3 pnscan"
done
plan=$(make -s -n -C "$root" BUILD="$work/never-built" JOBS=3 deb)
expect_contains "make deb" "$plan" "install-deps.sh deb"
expect_contains "make deb" "$plan" "-j 3 pnscan"
expect_contains "make deb" "$plan" "cpack -G DEB"
plan=$(make -s -n -C "$root" BUILD="$work/never-built" JOBS=3 test)
expect_contains "make test" "$plan" "install-deps.sh test"
expect_contains "make test" "$plan" "-DBUILD_TESTING=ON"
expect_contains "make test" "$plan" "ninja -C $work/never-built -j 3"
expect_contains "make test" "$plan" "ctest --output-on-failure -j 3"

# A warning is an error in our builds (tests, sanitizers, fuzzers), never in the
# program's; make test runs the unit tests again with the asserts on; make fuzz
# builds and runs every target of fuzz/, each from its seed corpus.
plan_of() {  # make's arguments; prints the commands make would run, one a line
  make -s -n -C "$root" "$@" | sed -e ':joined' -e '/\\$/{N; s/\\\n *//; b joined}'
}
for target in build demo install deb; do
  plan=$(plan_of BUILD="$work/never-built" "$target")
  expect_lacks "make $target" "$plan" "-DPNSCAN_WERROR=ON"
  expect_lacks "make $target" "$plan" "-DPNSCAN_ASSERTIONS=ON"
done
plan=$(plan_of BUILD="$work/never-built" JOBS=3 test)
expect_contains "make test" "$plan" \
  "-B $work/never-built -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DPNSCAN_WERROR=ON"
expect_contains "make test, asserts on" "$plan" \
  "-B $work/never-built-assert -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DPNSCAN_WERROR=ON -DPNSCAN_ASSERTIONS=ON"
expect_contains "make test, asserts on" "$plan" "ninja -C $work/never-built-assert -j 3 pnscan_tests"
expect_contains "make test, asserts on" "$plan" "ctest --output-on-failure -j 3 -L unit"
for target in test-sanitize fuzz; do
  plan=$(plan_of JOBS=3 "$target")
  expect_contains "make $target" "$plan" "install-deps.sh test"
  expect_contains "make $target" "$plan" "-DPNSCAN_WERROR=ON -DPNSCAN_ASSERTIONS=ON"
  expect_contains "make $target" "$plan" "-j 3"
done
for source in "$root"/fuzz/*_fuzzer.cc; do
  target=$(basename "$source" _fuzzer.cc)
  expect_contains "make fuzz, $target" "$plan" " ${target}_fuzzer"
  [ -d "$root/fuzz/corpus/$target" ] || fail "make fuzz, $target: no seed corpus fuzz/corpus/$target"
done

# The demo shows the day's statistics and takes its scratch directory away again.
mkdir "$work/tmp"
output=$(TMPDIR="$work/tmp" PNSCAN_PAUSE=0 "$root/scripts/demo.sh" "$binary" 2>&1)
expect_contains "demo" "$output" "TOTAL LINES PROCESSED     ====> "
[ -z "$(ls -A "$work/tmp")" ] || fail "demo left behind: $(ls -A "$work/tmp")"

# scripts/test-clocks as an ordinary user (nobody, when the tests run as root) beside a
# folder that user may not read, as /usr/lib/chromium/extensions is root's alone once
# the browser ran as root: it takes the libfaketime its build found (here a copy, named
# in a build directory's cache) and hands it to each clock's run of ctest (a stand-in
# that says what it was given).
clocks=$work/clocks
mkdir -p "$clocks/build" "$clocks/bin" "$clocks/lib/faketime" "$clocks/lib/private"
library=$(sed -n 's/^PNSCAN_FAKETIME_LIBRARY:FILEPATH=//p' "$(dirname "$binary")/CMakeCache.txt")
cp "$library" "$clocks/lib/faketime/libfaketimeMT.so.1"
echo "PNSCAN_FAKETIME_LIBRARY:FILEPATH=$clocks/lib/faketime/libfaketimeMT.so.1" \
  > "$clocks/build/CMakeCache.txt"
cat > "$clocks/bin/ctest" <<'STUB'
#!/usr/bin/env bash
echo "ctest LD_PRELOAD=${LD_PRELOAD:-} FAKETIME=${FAKETIME:-}"
STUB
chmod 755 "$clocks/bin/ctest"
chmod -R a+rX "$work"
chmod 000 "$clocks/lib/private"
as_user=()
[ "$(id -u)" -ne 0 ] || as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
status=0
output=$(env -u LD_PRELOAD -u FAKETIME -u FAKETIME_SHARED PATH="$clocks/bin:$PATH" \
  "${as_user[@]}" "$root/scripts/test-clocks" "$clocks/build" 2>&1) || status=$?
expect_equal "test-clocks as an ordinary user, its exit status" 0 "$status"
expect_contains "test-clocks as an ordinary user" "$output" \
  "ctest LD_PRELOAD=$clocks/lib/faketime/libfaketimeMT.so.1 FAKETIME=-"
expect_equal "test-clocks as an ordinary user, the libraries it preloads" \
  "$clocks/lib/faketime/libfaketimeMT.so.1" \
  "$(sed -n 's/^ctest LD_PRELOAD=\([^ ]\+\) .*/\1/p' <<< "$output" | sort -u)"
chmod 755 "$clocks/lib/private"

finish_checks "set-up checks"
