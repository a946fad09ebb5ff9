#!/usr/bin/env bash
# A bounded loopback load test of the address save road (see load.py): 8 clients for
# $VEXLAN256_LOAD_SECONDS seconds (3 in the default test run; 30 for the full figure:
# VEXLAN256_LOAD_SECONDS=30 tests/e2e/load.sh build/dev/vexlan256).
# Usage: load.sh PATH-TO-vexlan256
set -euo pipefail
cmd="$(realpath "$1")"
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/lib/sample_site.sh"
python3 "$here/load.py" "$port" "$db" "$cmd" || { echo "--- server log"; tail -20 "$work/serve.log"; exit 1; }
kill -0 "$server" || { echo "the server died"; exit 1; }
