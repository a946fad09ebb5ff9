#!/usr/bin/env bash
# Record members through the command on the sample database, checked with the stock
# sqlite3 shell: a late failure leaves nothing behind, a write lock held by another
# client is reported, values and names that could cut or break what they go into are
# refused or encoded.
set -euo pipefail
cmd=$1
. "$(dirname "$0")/lib/engine_tools.sh"  # sqlite3 with the engine's collation
dir=$(mktemp -d /tmp/vexlan256-integrity-XXXXXX)
holder=
cleanup() {
  if [ -n "$holder" ]; then kill "$holder" 2>/dev/null || true; fi
  rm -rf "$dir"
}
trap cleanup EXIT
cd "$dir"
"$cmd" init-db site.db --sample >/dev/null
passed=0
failed=0
check() {  # name, expected, actual
  if [ "$2" == "$3" ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    printf 'FAIL %s\n  expected: %s\n  got:      %s\n' "$1" "$2" "$3"
  fi
}
has() {  # name, needle, haystack
  case $3 in
    *"$2"*) passed=$((passed + 1)) ;;
    *) failed=$((failed + 1)); printf 'FAIL %s\n  missing: %s\n  in: %s\n' "$1" "$2" "$3" ;;
  esac
}
q() { sqlite3 site.db "$1"; }
run() {  # script lines on stdin, the address object "a" made first
  { echo '{"new":"vexlan256.address","as":"a"}'
    echo "{\"call\":\"a.Connection\",\"args\":[\"Driver=SQLite;Database=site.db;Timeout=200\"]}"
    cat; } | "$cmd" run - | tail -n +3
}

links='SELECT group_concat(ind_loc_ref || main_location, ",") FROM individual_loc WHERE individual_ref = 1'
state() { q "SELECT count(*), group_concat(address1, ',') FROM location"; q "$links"; }
before=$(state)

# A batch whose last statement fails: the location and the main marks stay as they were.
out=$(run <<'EOF'
{"call":"a.UpdateIndividualAddress","args":{"LocationRef":1,"IndLocRef":1,"Address1":"PARTIAL","Main":"Y","ValidTo":"not a date"}}
EOF
)
has "update with a bad date raises" '"number":241' "$out"
check "update with a bad date writes nothing" "$before" "$(state)"

# Another client holds the write lock past the busy timeout.
mkfifo shell.in
sqlite3 site.db <shell.in >/dev/null &
holder=$!
exec 3>shell.in
echo "BEGIN IMMEDIATE;" >&3
for _ in $(seq 50); do
  sqlite3 -cmd ".timeout 0" site.db "BEGIN IMMEDIATE; ROLLBACK;" >/dev/null 2>&1 || break
  sleep 0.1
done
out=$(run <<'EOF'
{"call":"a.SysDebug","args":[true]}
{"call":"a.InsertIndividualAddress","args":{"individualRef":1,"Address1":"1 Lock St","Town":"York"}}
{"get":"a.LastError"}
{"call":"a.AmmendLocation","args":{"sfEntityType":"individual","sfSysRef":1,"sfEntLocRef":0,"sfAddress1":"2 Lock St","sfTown":"York"}}
{"get":"a.LastError"}
EOF
)
echo "ROLLBACK;" >&3
exec 3>&-
wait "$holder"
holder=
lock='Description: Lock request time out period exceeded: the database is locked by another connection.<br>Source: vexlan256 SQLite<br>Step: 2'
check "busy: insert and amendment give 0, LastError says why" \
  "0|$lock of 6|0|$lock" \
  "$(printf '%s\n' "$out" | sed -n 's/^{"result":\(0\|"[^"]*"\),.*/\1/p' | tr -d '"' | paste -sd'|')"
check "busy: nothing written" "$before" "$(state)"

# Six writers at once with a short busy timeout: each amendment lands whole or raises,
# so every new location is linked and there is one per success.
race() {
  { echo '{"new":"vexlan256.address","as":"a"}'
    echo '{"call":"a.Connection","args":["Driver=SQLite;Database=site.db;Timeout=1"]}'
    for i in $(seq 25); do
      echo '{"call":"a.AmmendLocation","args":{"sfEntityType":"individual","sfSysRef":1,"sfAddress1":"Race","sfTown":"Town '"$1-$i"'"}}'
    done; } | "$cmd" run - >"race.$1"
}
for w in 1 2 3 4 5 6; do race "$w" & done
wait
landed=$(cat race.* | grep -c '^{"result":[1-9]' || true)
check "race: one location per amendment that landed" "$landed" \
  "$(q "SELECT count(*) FROM location WHERE address1 = 'Race'")"
check "race: no location without a link" "0" \
  "$(q "SELECT count(*) FROM location l WHERE address1 = 'Race' AND NOT EXISTS (SELECT 1 FROM individual_loc ll WHERE ll.location_ref = l.location_ref)")"
check "race: every line answered" "162" "$(cat race.* | wc -l | tr -d ' ')"
q "DELETE FROM individual_loc WHERE location_ref IN (SELECT location_ref FROM location WHERE address1 = 'Race'); DELETE FROM location WHERE address1 = 'Race'; UPDATE individual_loc SET main_location = 'Y' WHERE ind_loc_ref = 1"

# NUL characters: refused with a clear error, in the member's form where it traps.
out=$(run <<'EOF'
{"call":"a.UpdateIndividualAddress","args":{"LocationRef":1,"IndLocRef":1,"Address1":"a\u0000b"}}
{"call":"a.SysDebug","args":[true]}
{"call":"a.InsertIndividualAddress","args":{"individualRef":1,"Address1":"a\u0000b","Town":"York"}}
{"get":"a.LastError"}
{"new":"vexlan256.InIPrefs","as":"p"}
{"call":"p.ProfileSaveItem","args":["S","K","V","target.txt\u0000.ini"]}
EOF
)
has "NUL in an update is refused" '{"error":{"number":5,"description":"Invalid procedure call or argument: a value holds a NUL character' "$out"
has "NUL in a trapped insert is reported" '{"result":"Description: Invalid procedure call or argument: a value holds a NUL character (U+0000)' "$out"
has "NUL in a file name is refused" '{"error":{"number":52,"description":"Bad file name or number"' "$out"
check "NUL: nothing written" "$before" "$(state)"
check "NUL: no file of the shorter name" "no" "$([ -e target.txt ] && echo yes || echo no)"

# A select id that would leave its attribute is encoded.
out=$(run <<'EOF'
{"call":"a.AddressDropDownList","args":{"AddressTypes":"1","SelectID":"\"><img src=x onerror=alert(1)>"}}
EOF
)
has "select id encoded" 'id=\"&quot;&gt;&lt;img src=x onerror=alert(1)&gt;\"' "$out"

echo "records integrity: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
