#!/usr/bin/env bash
# Eight processes amend addresses through `vexlan256 run` on one embedded database at
# once: each writer waits for its turn (WAL and the busy timeout), every write lands, and
# every owner keeps at most one current main address. The lock wait is long (30 s) so
# that a loaded machine's slow fsyncs are not taken for a lock that is never freed.
set -euo pipefail
cmd=$1
. "$(dirname "$0")/lib/engine_tools.sh"  # sqlite3 with the engine's collation
processes=8
amendments=200
dir=$(mktemp -d /tmp/vexlan256-writers-XXXXXX)
trap 'rm -rf "$dir"' EXIT
db=$dir/site.db
"$cmd" init-db "$db" --sample >/dev/null

# Two people of each writer's own, made by the stock shell.
for p in $(seq 1 $processes); do
  sqlite3 "$db" "INSERT INTO individual (surname) VALUES ('Writer$p a'), ('Writer$p b');"
done

for p in $(seq 1 $processes); do
  a=$(sqlite3 "$db" "SELECT individual_ref FROM individual WHERE surname = 'Writer$p a'")
  b=$(sqlite3 "$db" "SELECT individual_ref FROM individual WHERE surname = 'Writer$p b'")
  {
    echo '{"new":"vexlan256.address","as":"a"}'
    echo '{"call":"a.Connection","args":["Driver=SQLite;Database='"$db"';Timeout=30000"]}'
    for i in $(seq 1 $amendments); do
      owner=$a
      [ $((i % 2)) -eq 0 ] && owner=$b
      echo '{"call":"a.AmmendLocation","args":{"sfEntityType":"individual","sfSysRef":'"$owner"',"sfEntLocRef":0,"sfAddress1":"p'"$p"' n'"$i"'","sfTown":"York","sfPostcode":"YO1 1AA","sfMain":"Y","sfType":5}}'
    done
  } >"$dir/script$p.jsonl"
done

for p in $(seq 1 $processes); do
  "$cmd" run "$dir/script$p.jsonl" >"$dir/out$p.jsonl" 2>"$dir/err$p.txt" &
done
wait

fail=0
for p in $(seq 1 $processes); do
  # Every amendment answers with the new link's reference; none fails on the lock.
  good=$(grep -c '^{"result":[1-9][0-9]*,"type":"Long"' "$dir/out$p.jsonl" || true)
  if [ "$good" -ne "$amendments" ]; then
    echo "writer $p: $good of $amendments amendments answered with a link"
    grep -v '"type":"Long"' "$dir/out$p.jsonl" | sort | uniq -c | head -5
    cat "$dir/err$p.txt"
    fail=1
  fi
done

written=$(sqlite3 "$db" "SELECT count(*) FROM location WHERE address1 LIKE 'p% n%'")
links=$(sqlite3 "$db" "SELECT count(*) FROM individual_loc l JOIN location x ON x.location_ref = l.location_ref WHERE x.address1 LIKE 'p% n%'")
expected=$((processes * amendments))
if [ "$written" -ne "$expected" ] || [ "$links" -ne "$expected" ]; then
  echo "written: $written locations, $links links; expected $expected of each"
  fail=1
fi
# At most one current main address per owner, and each writer's owners have one.
twice=$(sqlite3 "$db" "SELECT count(*) FROM (SELECT individual_ref FROM individual_loc WHERE main_location = 'Y' AND (valid_to IS NULL OR valid_to > strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')) GROUP BY individual_ref HAVING count(*) > 1)")
withMain=$(sqlite3 "$db" "SELECT count(DISTINCT l.individual_ref) FROM individual_loc l JOIN individual i ON i.individual_ref = l.individual_ref WHERE i.surname LIKE 'Writer%' AND l.main_location = 'Y' AND l.valid_to IS NULL")
if [ "$twice" -ne 0 ] || [ "$withMain" -ne $((processes * 2)) ]; then
  echo "owners with more than one current main address: $twice; writers' owners with one: $withMain"
  fail=1
fi
if [ "$fail" -ne 0 ]; then exit 1; fi
echo "many writers: $processes processes x $amendments amendments, all written"
