#!/usr/bin/env bash
# A bounded loopback load test of the address save road (see load.py): 8 clients for
# $VEXLAN256_LOAD_SECONDS seconds (3 in the default test run; 30 for the full figure:
# VEXLAN256_LOAD_SECONDS=30 tests/e2e/load.sh build/dev/vexlan256); then the pages and the
# save post under wrk at 1, 8 and 32 connections (see load_wrk.py), a third of that time
# a case, each read page at 8 and 32 also without the network (vexlan256-pages, built
# beside the command) for as long. VEXLAN256_LOAD_MEMBERS=N serves a database of N more members
# (bench/make_members_db.py) in place of the sample.
# Usage: load.sh PATH-TO-vexlan256
set -euo pipefail
cmd="$(realpath "$1")"
here="$(cd "$(dirname "$0")" && pwd)"
if [ -n "${VEXLAN256_LOAD_MEMBERS:-}" ]; then
  make_site_db() { python3 "$here/../../bench/make_members_db.py" "$cmd" "$db" "$VEXLAN256_LOAD_MEMBERS"; }
fi
. "$here/lib/sample_site.sh"
python3 "$here/load.py" "$port" "$db" "$cmd" || { echo "--- server log"; tail -20 "$work/serve.log"; exit 1; }
kill -0 "$server" || { echo "the server died"; exit 1; }
python3 "$here/load_wrk.py" "$port" "$db" "$server" "$(dirname "$cmd")/vexlan256-pages" || { echo "--- server log"; tail -20 "$work/serve.log"; exit 1; }
kill -0 "$server" || { echo "the server died"; exit 1; }
