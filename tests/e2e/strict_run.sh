#!/usr/bin/env bash
# Through `vexlan256 run`, the embedded engine refuses what SQL Server refuses with SQL
# Server's numbers, and reads an unseparated date as that date.
set -euo pipefail
cmd=$1
. "$(dirname "$0")/lib/engine_tools.sh"  # sqlite3 with the engine's collation
dir=$(mktemp -d /tmp/vexlan256-strict-XXXXXX)
trap 'rm -rf "$dir"' EXIT
db=$dir/site.db
"$cmd" init-db "$db" --sample >/dev/null
long=$(printf 'x%.0s' $(seq 1 5000))
line_before=$(sqlite3 "$db" "SELECT address1 FROM location WHERE location_ref = 1")
out=$("$cmd" run - <<SCRIPT
{"new":"vexlan256.address","as":"a"}
{"call":"a.Connection","args":["Driver=SQLite;Database=$db"]}
{"call":"a.UpdateIndividualAddress","args":{"LocationRef":1,"IndLocRef":1,"Address1":"$long"}}
{"call":"a.InsertTelephoneNumber","args":{"TeleType":1,"individualRef":1,"Number":"555 0001","ValidFrom":"20261231"}}
{"call":"a.InsertTelephoneNumber","args":{"TeleType":1,"individualRef":1,"Number":"555 0002","ValidFrom":2958466}}
SCRIPT
)
fail=0
check() {
  if [ "$2" != "$3" ]; then
    echo "$1: expected [$3], got [$2]"
    fail=1
  fi
}
check "5000 characters into varchar(100)" "$(echo "$out" | sed -n 3p)" \
  '{"error":{"number":8152,"description":"String or binary data would be truncated.","source":"vexlan256 SQLite"}}'
check "address line kept" "$(sqlite3 "$db" "SELECT address1 FROM location WHERE location_ref = 1")" "$line_before"
check "20261231 stored as that day" \
  "$(sqlite3 "$db" "SELECT valid_from FROM telephone WHERE number = '555 0001'")" "2026-12-31 00:00:00.000"
check "a day past 9999-12-31 is refused" "$(echo "$out" | sed -n 5p | cut -c1-18)" '{"result":"False",'
check "nothing stored for it" "$(sqlite3 "$db" "SELECT count(*) FROM telephone WHERE number = '555 0002'")" "0"
if [ "$fail" -ne 0 ]; then exit 1; fi
echo "strict run: 5 passed, 0 failed"
