#!/usr/bin/env bash
# Adds to a record of query plans (the engine's VEXLAN256_PLAN_LOG switch, written by
# the unit tests while they ran: see tests/CMakeLists.txt for which; the engine's own
# tests probe the engine and are left out) the plans of the sample site answering its
# pages and address saves, then fails on any statement that reads the whole of a table
# that grows with the membership (check.py).
# Usage: run.sh PLANS PATH-TO-vexlan256
set -euo pipefail
plans="$(realpath "$1")"
cmd="$(realpath "$2")"
here="$(cd "$(dirname "$0")" && pwd)"
export VEXLAN256_PLAN_LOG="$plans"
. "$here/../e2e/lib/sample_site.sh"
for page in "" "?q=ol" "?page=2" "?saved=1" "person?person=1" "address?person=1" "quick?person=2" \
  "organisation?org=1" "person/new" "organisation/new" "reports" "report?report=1" "mailmerge" \
  "labels" "statements"; do
  curl -s -o /dev/null "http://127.0.0.1:$port/$page"
done
VEXLAN256_LOAD_CLIENTS=2 VEXLAN256_LOAD_SECONDS=1 python3 "$here/../e2e/load.py" "$port" "$db" "$cmd" >/dev/null
python3 "$here/check.py" "$plans"
