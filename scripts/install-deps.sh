#!/usr/bin/env bash
# Makes sure the Debian packages that building and testing pnscan need are present:
# installs the missing ones when run as root, otherwise names them and stops.
set -euo pipefail

packages=(cmake ninja-build g++ clang pkg-config libgtest-dev libgmock-dev libbenchmark-dev
          libclang-rt-14-dev libvterm-dev groff-base mandoc python3
          chromium fonts-dejavu-core)
# `scripts/install-deps.sh screenshot` adds the browser and font that scripts/screenshot uses.
if [ "${1:-}" = screenshot ]; then packages+=(chromium fonts-dejavu-core); fi

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
    missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "pnscan needs these Debian packages: ${missing[*]}" >&2
  echo "install them with: sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
echo "installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get install -y -qq "${missing[@]}" >/dev/null 2>&1 ||
  { apt-get update -qq && apt-get install -y -qq "${missing[@]}"; }
