#!/usr/bin/env bash
# The Debian package as a sysop gets it, and make install as a packager uses it:
# - CPack builds pnscan_VERSION_ARCH.deb from the build directory (into a scratch
#   directory); dpkg-deb lists exactly the program, its compressed manual page, the
#   copyright, the compressed changelog and the examples, and computed dependencies;
#   lintian finds no error;
# - dpkg -x unpacks it into a scratch root, where the binary is stripped and
#   `pnscan --version` runs, and systemd-analyze verifies the example units as they
#   are, installed in that root's /etc/systemd/system (their ExecStart and manual
#   page looked up there);
# - make install into a scratch DESTDIR installs the same files, stripped, and make
#   uninstall takes them away with the directories it made, and no others;
# - the crontab and the service of the package, of make install and of make install
#   PREFIX=/opt/pnscan run the program that install put there, by its full path;
# - nothing is left in the temporary directory: every tool's temporary files go to
#   one of the scratch directory's, lintian's (which keeps a file of its own each
#   run) to one for it alone, and the others' is found empty at the end.
# Usage: package_test.sh BUILD_DIRECTORY
set -euo pipefail
# The packaging tools run on the machine's clock, whatever clock the suite runs at:
# man's sandbox refuses what libfaketime does at its start.
unset LD_PRELOAD FAKETIME FAKETIME_SHARED

root=$(realpath "$(dirname "$0")/../..")
build=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/tmp" "$work/lintian-tmp"
export TMPDIR=$work/tmp
source "$root/tests/scripts/checks.sh"

# Each line of the crontab and the service's ExecStart= run the installed program by
# its path (cron's PATH is /usr/bin:/bin): every word of them that names pnscan names
# PROGRAM, which is an executable under ROOT.
expect_examples_run() {  # what, root, program
  local examples=$2${3%/bin/pnscan}/share/doc/pnscan/examples line word words named
  [ -x "$2$3" ] || fail "$1: no program at $3"
  while IFS= read -r line; do
    read -ra words <<< "${line#ExecStart=}"
    named=0
    for word in "${words[@]}"; do
      [[ "$word" == *pnscan ]] || continue
      named=1
      expect_equal "$1, the program in \"$line\"" "$3" "$word"
    done
    [ "$named" -eq 1 ] || fail "$1: no program in \"$line\""
  done < <(grep -hv -e '^#' -e '^$' "$examples/crontab"; grep -h '^ExecStart=' "$examples/pnscan.service")
}

version=$(sed -n 's/^project(pnscan VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
files="./usr/bin/pnscan
./usr/share/doc/pnscan/changelog.gz
./usr/share/doc/pnscan/copyright
./usr/share/doc/pnscan/examples/crontab
./usr/share/doc/pnscan/examples/pnscan-alerts.yml
./usr/share/doc/pnscan/examples/pnscan.service
./usr/share/doc/pnscan/examples/pnscan.timer
./usr/share/man/man1/pnscan.1.gz"

# The package.
cpack -G DEB -B "$work/package" --config "$build/CPackConfig.cmake" > "$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack"; exit 1; }
deb=$work/package/pnscan_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || { fail "no $deb: $(ls "$work/package")"; exit 1; }
expect_equal "dpkg-deb -c, the files" "$files" \
  "$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort)"
expect_contains "dependencies" "$(dpkg-deb -f "$deb" Depends)" "libc6 (>= "
# lintian, the slowest check, reads the package while the others go on.
TMPDIR=$work/lintian-tmp lintian --fail-on error "$deb" > "$work/lintian.log" 2>&1 &
lintian_run=$!

# Unpacked into a scratch root.
system=$work/root
dpkg -x "$deb" "$system"
expect_contains "the binary" "$(file "$system/usr/bin/pnscan")" ", stripped"
expect_equal "pnscan --version" "pnscan $version" "$("$system/usr/bin/pnscan" --version | head -n 1)"
gzip -t "$system/usr/share/man/man1/pnscan.1.gz" || fail "the manual page is no gzip file"
expect_contains "the changelog" "$(gzip -dc "$system/usr/share/doc/pnscan/changelog.gz")" \
  "pnscan ($version)"
expect_contains "the copyright" "$(cat "$system/usr/share/doc/pnscan/copyright")" \
  "$(grep -m 1 'Permission is hereby granted' "$root/LICENSE")"

# The example units, installed as their comments say, beside the system's targets.
mkdir -p "$system/etc/systemd/system" "$system/usr/lib/systemd/system"
cp "$system/usr/share/doc/pnscan/examples/pnscan."{service,timer} "$system/etc/systemd/system/"
cp -P /usr/lib/systemd/system/*.target "$system/usr/lib/systemd/system/"
verify_output=$(cd "$work" && MANPATH="$system/usr/share/man" \
  systemd-analyze verify --root="$system" pnscan.service pnscan.timer 2>&1) ||
  fail "systemd-analyze verify: $verify_output"
[ -z "$verify_output" ] || fail "systemd-analyze verify says: $verify_output"
expect_examples_run "the package's examples" "$system" /usr/bin/pnscan

# make install and make uninstall, staged; one directory on the way is there already
# and holds a file of its own.
stage=$work/stage
mkdir -p "$stage/usr/local/share/man"
echo "someone else's" > "$stage/usr/local/share/man/other"
make -s -C "$root" install BUILD="$build" JOBS=1 DESTDIR="$stage" > "$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; fail "make install"; }
expect_equal "make install, the files" "$(sed 's|\./usr|./usr/local|' <<< "$files")" \
  "$(cd "$stage" && find . -type f ! -name other | sort)"
expect_contains "make install, the binary" "$(file "$stage/usr/local/bin/pnscan")" ", stripped"
expect_examples_run "make install's examples" "$stage" /usr/local/bin/pnscan
make -s -C "$root" uninstall BUILD="$build" DESTDIR="$stage" > "$work/uninstall.log" 2>&1 ||
  { cat "$work/uninstall.log" >&2; fail "make uninstall"; }
expect_equal "make uninstall, what is left" "./usr
./usr/local
./usr/local/share
./usr/local/share/man
./usr/local/share/man/other" "$(cd "$stage" && find . -mindepth 1 | sort)"

# Under another prefix, the examples run the program of that prefix.
make -s -C "$root" install BUILD="$build" JOBS=1 PREFIX=/opt/pnscan DESTDIR="$work/opt" \
  > "$work/install.log" 2>&1 || { cat "$work/install.log" >&2; fail "make install PREFIX"; }
expect_equal "make install PREFIX=/opt/pnscan, the files" "$(sed 's|\./usr|./opt/pnscan|' <<< "$files")" \
  "$(cd "$work/opt" && find . -type f | sort)"
expect_examples_run "make install PREFIX=/opt/pnscan's examples" "$work/opt" /opt/pnscan/bin/pnscan
make -s -C "$root" uninstall BUILD="$build" DESTDIR="$work/opt" > "$work/uninstall.log" 2>&1 ||
  { cat "$work/uninstall.log" >&2; fail "make uninstall PREFIX"; }
expect_equal "make uninstall PREFIX=/opt/pnscan, what is left" "" "$(find "$work/opt" -mindepth 1)"

lintian_status=0
wait "$lintian_run" || lintian_status=$?
lintian_output=$(cat "$work/lintian.log")
[ "$lintian_status" -eq 0 ] || fail "lintian: $lintian_output"
[[ "$lintian_output" != *"E: "* ]] || fail "lintian: $lintian_output"
expect_equal "what the tools left in the temporary directory" "" "$(ls -A "$TMPDIR")"

finish_checks "package checks"
