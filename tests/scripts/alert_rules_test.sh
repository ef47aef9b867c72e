#!/usr/bin/env bash
# The example alert rules, read by Prometheus's own tool: promtool check rules passes
# them, and promtool test rules (tests/prometheus/pnscan-alerts_test.yml) fires each
# alert where it should and no other, on promtool's clock.
# Usage: alert_rules_test.sh
set -euo pipefail

root=$(realpath "$(dirname "$0")/../..")
if ! command -v promtool > /dev/null; then
  echo "promtool is not installed (make test installs the package prometheus)"
  exit 77
fi
promtool check rules "$root/doc/examples/pnscan-alerts.yml"
promtool test rules "$root/tests/prometheus/pnscan-alerts_test.yml"
