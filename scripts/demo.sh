#!/usr/bin/env bash
# Shows pnscan at work: a batch run on the bundled sample log in a scratch
# directory, then the day's statistics file it wrote there. The scratch directory
# goes again however the demo ends.
set -euo pipefail

binary=$(realpath "${1:-build/pnscan}")
sample=$(realpath "$(dirname "$0")/../examples/pn.log")
scratch=$(mktemp -d "${TMPDIR:-/tmp}/pnscan-demo.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

cp "$sample" "$scratch/pn.log"
printf '%s\r\nN\r\n' "$scratch/pn.log" > "$scratch/PNSCAN.CFG"

cd "$scratch"
"$binary" B
scn=$(date +%m_%d).scn
echo
echo "pnscan B on examples/pn.log wrote $scn:"
echo
tr -d '\r' < "$scn"
