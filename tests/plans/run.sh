#!/usr/bin/env bash
# Records the query plan of every statement the embedded engine prepares (the engine's
# VEXLAN256_PLAN_LOG switch) while the unit tests run (the same selection as the SQL
# check: the engine's own tests probe the engine) and while the sample site answers its
# pages and address saves, then fails on any statement that reads the whole of a table
# that grows with the membership (check.py).
# Usage: run.sh PATH-TO-vexlan256_tests PATH-TO-vexlan256
set -euo pipefail
tests="$(realpath "$1")"
cmd="$(realpath "$2")"
here="$(cd "$(dirname "$0")" && pwd)"
plans="$(mktemp)"
export VEXLAN256_PLAN_LOG="$plans"
if ! "$tests" --gtest_filter='-Engine*:Odbc*:Strictness*:StockTools*:Writers*:ProcedureCache*:Translator*:BoundLiterals*:BindableLiterals*:DispatchSweep*:ThreadIsolation*' >"$plans.tests" 2>&1; then
  tail -n 30 "$plans.tests"
  echo "the test suite failed while recording"
  exit 1
fi
. "$here/../e2e/lib/sample_site.sh"
trap 'cleanup; rm -f "$plans" "$plans.tests"' EXIT
for page in "" "?q=ol" "?page=2" "?saved=1" "person?person=1" "address?person=1" "quick?person=2" \
  "organisation?org=1" "person/new" "organisation/new" "reports" "report?report=1" "mailmerge" \
  "labels" "statements"; do
  curl -s -o /dev/null "http://127.0.0.1:$port/$page"
done
VEXLAN256_LOAD_CLIENTS=2 VEXLAN256_LOAD_SECONDS=1 python3 "$here/../e2e/load.py" "$port" "$db" "$cmd" >/dev/null
python3 "$here/check.py" "$plans"
