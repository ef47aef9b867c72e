#!/usr/bin/env bash
# Makes sure the Debian packages that a step of pnscan's set-up needs are present:
# installs the missing ones when run as root, showing apt's own progress, otherwise
# names them and the command that installs them as root (through sudo where there is
# one: a minimal Debian has none) and stops.
#   scripts/install-deps.sh build       the program alone (make, make demo, make install)
#   scripts/install-deps.sh deb         that and the packaging tools (make deb)
#   scripts/install-deps.sh test        that and what the tests, benchmarks and fuzzers use,
#                                       the browser and its font among them
#   scripts/install-deps.sh screenshot  the same, for the browser of scripts/screenshot
set -euo pipefail

build_packages=(
  cmake
  ninja-build
  g++
)
# CPack's DEB generator finds the binaries with file and their dependencies with
# dpkg-shlibdeps.
deb_packages=(
  dpkg-dev
  file
)
# lintian checks the package, systemd-analyze (systemd) the example units; faketime
# moves the clock of the runs that need a given day or hour, and crashmail tosses
# the posted packets as a node's tosser would; promtool (prometheus) checks the
# metrics and the alert rules, and node_exporter (prometheus-node-exporter) scrapes
# the metrics files as a sysop's monitoring does.
test_packages=(
  clang
  libclang-rt-14-dev
  pkg-config
  libgtest-dev
  libgmock-dev
  libbenchmark-dev
  libvterm-dev
  groff-base
  mandoc
  python3
  chromium
  fonts-dejavu-core
  lintian
  systemd
  faketime
  crashmail
  prometheus
  prometheus-node-exporter
)

step=${1:-test}
case "$step" in
  build) packages=("${build_packages[@]}") ;;
  deb) packages=("${build_packages[@]}" "${deb_packages[@]}") ;;
  test | screenshot) packages=("${build_packages[@]}" "${deb_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: $0 [build | deb | test | screenshot]" >&2; exit 2 ;;
esac

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
    missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "pnscan needs these Debian packages: ${missing[*]}" >&2
  if command -v sudo >/dev/null; then
    echo "install them as root: sudo apt-get install -y ${missing[*]}" >&2
  else
    echo "install them as root (su - first): apt-get install -y ${missing[*]}" >&2
  fi
  exit 1
fi
echo "installing the Debian packages that pnscan's $step step needs: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# A fresh machine may not know the packages yet: then the lists are updated first.
apt-get install -y "${missing[@]}" ||
  { apt-get update && apt-get install -y "${missing[@]}"; }
