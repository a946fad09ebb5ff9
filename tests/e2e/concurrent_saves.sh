#!/usr/bin/env bash
# Saves that decide what they write from what they read, run by many processes at once
# and killed midway, checked with the stock sqlite3 shell:
# - page running numbers: 8 processes x 25 CreateNewPageInstance take no number twice;
# - every new page instance has all its parameter links, also when its process was
#   killed (SIGKILL) during the save, through the command and through the site;
# - one address form saved by 8 processes at once (and posted 12 times at once to the
#   site) replaces the address once: the other saves are refused, the person keeps one
#   current address;
# - the site's edit of a report page, sent back unchanged, changes no stored byte.
# Loops are bounded in count; every process is waited for or killed by its pid.
set -euo pipefail
cmd=$(realpath "$1")
. "$(dirname "$0")/lib/engine_tools.sh"  # sqlite3 with the engine's collation
dir=$(mktemp -d /tmp/vexlan256-saves-XXXXXX)
server=
cleanup() {
  if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; fi
  rm -rf "$dir"
}
trap cleanup EXIT
cd "$dir"
db=$dir/site.db
# A writer waits up to a minute for its turn: eight writers on a loaded machine can queue long.
cs="Driver=SQLite;Database=$db;Timeout=60000"
"$cmd" init-db "$db" --sample >/dev/null
q() { sqlite3 "$db" "$1"; }
failed=0
fail() { echo "FAIL $*"; failed=1; }

report=$(q "SELECT report_ref FROM report WHERE report_name = 'Members by town'")
definitions=$(q "SELECT count(*) FROM report_parameter_definition WHERE report_ref = $report")

create_script() {  # count, name prefix
  echo '{"new":"vexlan256.Report","as":"r"}'
  for i in $(seq 1 "$1"); do
    echo '{"call":"r.CreateNewPageInstance","args":['"$report"',"'"$2"' '"$i"'","admin","'"$cs"'"]}'
  done
}

# ---- running numbers ----
for p in $(seq 1 8); do create_script 25 "w$p" >"script$p.jsonl"; done
runs=()
for p in $(seq 1 8); do "$cmd" run "script$p.jsonl" >"out$p.jsonl" 2>&1 & runs+=($!); done
wait "${runs[@]}"
made=$(q "SELECT count(*) FROM report_page_instance WHERE report_ref = $report AND page_name LIKE 'w% %'")
[ "$made" -eq 200 ] || { fail "running numbers: $made of 200 page instances made"; grep -hv '"ok"\|"result"' out*.jsonl | sort | uniq -c | head -5; }
twice=$(q "SELECT count(*) FROM (SELECT page_report_ref FROM report_page_instance WHERE report_ref = $report GROUP BY page_report_ref HAVING count(*) > 1)")
[ "$twice" -eq 0 ] || fail "running numbers: $twice numbers taken twice"

# ---- killed during the save ----
incomplete() {  # page instances made here without one link per definition
  q "SELECT count(*) FROM report_page_instance pi WHERE pi.report_ref = $report AND
       (pi.page_name LIKE 'w% %' OR pi.page_name LIKE 'killed %' OR pi.page_name LIKE 'site %') AND
       (SELECT count(*) FROM report_page_instance_parameter x
        WHERE x.report_page_instance_ref = pi.report_page_instance_ref) <> $definitions"
}
orphans() {  # parameter rows no page instance links to
  q "SELECT count(*) FROM report_parameter rp WHERE NOT EXISTS (SELECT 1 FROM
       report_page_instance_parameter x WHERE x.report_parameter_ref = rp.report_parameter_ref)"
}
before_orphans=$(orphans)
create_script 400 killed >kill.jsonl
for round in $(seq 1 12); do
  made_before=$(q "SELECT count(*) FROM report_page_instance WHERE page_name LIKE 'killed %'")
  "$cmd" run kill.jsonl >/dev/null 2>&1 &
  pid=$!
  # Killed once this round's pages are being made (a loaded machine may take a while to
  # start the process), at a random point after that.
  for _ in $(seq 100); do
    [ "$(q "SELECT count(*) FROM report_page_instance WHERE page_name LIKE 'killed %'")" -gt "$made_before" ] && break
    sleep 0.05
  done
  sleep "0.$((RANDOM % 4))"
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
done
killed=$(q "SELECT count(*) FROM report_page_instance WHERE page_name LIKE 'killed %'")
[ "$killed" -gt 0 ] || fail "kills: no page instance was made before the kills"
[ "$(incomplete)" -eq 0 ] || fail "kills: $(incomplete) page instances without all their parameter links"
[ "$(orphans)" -eq "$before_orphans" ] || fail "kills: $(($(orphans) - before_orphans)) parameter rows linked to nothing"
[ "$(q 'PRAGMA integrity_check')" = ok ] || fail "kills: integrity_check"

# ---- one address form, saved by many at once ----
person=$(q "INSERT INTO individual (surname) VALUES ('Racer'); SELECT last_insert_rowid();")
amend() {  # link, town, override
  printf '%s\n' '{"new":"vexlan256.address","as":"a"}' \
    '{"call":"a.Connection","args":["'"$cs"'"]}' \
    '{"call":"a.AmmendLocation","args":{"sfEntityType":"individual","sfSysRef":'"$person"',"sfEntLocRef":'"$1"',"sfAddress1":"1 Race St","sfTown":"'"$2"'","sfPostcode":"YO1 1AA","sfMain":"Y","sfType":5,"OverrideAction":'"$3"'}}'
}
current_links() {
  q "SELECT count(*) FROM individual_loc WHERE individual_ref = $person AND (valid_to IS NULL OR valid_to > strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'))"
}
amend 0 York 0 | "$cmd" run - >first.jsonl
link=$(q "SELECT ind_loc_ref FROM individual_loc WHERE individual_ref = $person")
for p in $(seq 1 8); do amend "$link" "Town$p" 2 >"amend$p.jsonl"; done
runs=()
for p in $(seq 1 8); do "$cmd" run "amend$p.jsonl" >"amended$p.jsonl" 2>&1 & runs+=($!); done
wait "${runs[@]}"
won=$(cat amended*.jsonl | grep -c '^{"result":[1-9]' || true)
refused=$(cat amended*.jsonl | grep -c '^{"result":-2,' || true)
[ "$won" -eq 1 ] && [ "$refused" -eq 7 ] || fail "address race: $won saves replaced the address, $refused were refused (1 and 7 expected)"
[ "$(current_links)" -eq 1 ] || fail "address race: the person has $(current_links) current addresses"

# ---- the site ----
start_site() {
  port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  : >serve.log
  "$cmd" serve --db "$db" --port "$port" >serve.log 2>&1 &
  server=$!
  for _ in $(seq 100); do
    grep -q "sample site on" serve.log && return 0
    kill -0 "$server" 2>/dev/null || { cat serve.log; exit 1; }
    sleep 0.1
  done
  echo "the site did not start"; exit 1
}
# The session cookie (jar.txt) and the form token ($token) a browser on the site holds;
# every POST carries both, and the site's Origin.
session() {
  curl -s -c jar.txt -b jar.txt -o home.html "$(base)/"
  token=$(grep -o 'name="csrf_token" value="[^"]*"' home.html | head -1 | sed 's/.*value="//; s/"$//' || true)
  [ -n "$token" ] || token=$(grep -o '<meta name="csrf-token" content="[^"]*"' home.html | head -1 | sed 's/.*content="//; s/"$//' || true)
  [ -n "$token" ] || { echo "the site gave no form token"; exit 1; }
}
post() { curl -s -b jar.txt -H "Origin: $(base)" "$@"; }
stop_site() { kill "${1:--TERM}" "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; server=; }
base() { echo "http://127.0.0.1:$port"; }

# The same address form posted 12 times at once.
start_site
session
country=$(q "SELECT min(l.lookup_ref) FROM lookup l JOIN lookup_type t ON t.lookup_type_ref = l.lookup_type_ref WHERE t.lookup_type_code = 'CTRY'")
ended=$(q "SELECT ind_loc_ref FROM individual_loc WHERE individual_ref = $person AND valid_to IS NULL")
posts=()
for i in $(seq 1 12); do
  post -o "post$i.html" --data "csrf_token=$token&EntityType=INDIVIDUAL&SysRef=$person&LocRef=$ended&LocType=5&Cref=$country&main_loc=Y&Add1=2+Site+St&Town=Site$i&Postcode=YO1+1AA&AddValidate=Add1,Line+1|Town,Town|Postcode,Postcode|Cref,Country&override=2" "$(base)/address/save" &
  posts+=($!)
done
wait "${posts[@]}"
[ "$(current_links)" -eq 1 ] || fail "site address race: the person has $(current_links) current addresses"
meanwhile=$(cat post*.html | grep -c "This address was changed meanwhile" || true)
[ "$meanwhile" -eq 11 ] || fail "site address race: $meanwhile of 11 refused posts say the address was changed meanwhile"

# The edit of a report page sent back as shown changes nothing.
page=$(q "SELECT report_page_instance_ref FROM report_page_instance WHERE page_name = 'York members'")
q "UPDATE report_parameter SET parameter_value = '  Yo''''rk  ', parameter_name = 'T''''own' WHERE report_parameter_ref IN (SELECT report_parameter_ref FROM report_page_instance_parameter WHERE report_page_instance_ref = $page)"
q .dump >before.sql
form=$(curl -s -b jar.txt "$(base)/report/instance?report=$report&page=$page")
post=$(printf '%s' "$form" | python3 -c '
import html, re, sys, urllib.parse
fields = re.findall(r"<input[^>]*name=\"(p\d+)\"[^>]*value=\"([^\"]*)\"", sys.stdin.read())
print(urllib.parse.urlencode([(n, html.unescape(v)) for n, v in fields]))')
[ -n "$post" ] || fail "site edit: the form shows no parameter"
post -o saved.html -w '%{http_code}' --data "csrf_token=$token&report=$report&page=$page&$post" "$(base)/report/instance" >code.txt
[ "$(cat code.txt)" = 303 ] || fail "site edit: the save answered $(cat code.txt)"
q .dump >after.sql
diff before.sql after.sql >dump.diff || fail "site edit: the save changed stored rows: $(head -c 600 dump.diff)"

# Killed while creating pages.
before_pages=$(q "SELECT count(*) FROM report_page_instance")
for round in $(seq 1 6); do
  [ -n "$server" ] || { start_site; session; }
  posts=()
  for i in $(seq 1 20); do
    post -o /dev/null --data "csrf_token=$token&report=$report&name=site+$round+$i" "$(base)/report/create" &
    posts+=($!)
  done
  # Killed once this round's pages are being made, at a random point after that.
  made_before=$(q "SELECT count(*) FROM report_page_instance")
  for _ in $(seq 50); do
    [ "$(q 'SELECT count(*) FROM report_page_instance')" -gt "$made_before" ] && break
    sleep 0.1
  done
  sleep "0.$((RANDOM % 3))"
  stop_site -KILL
  wait "${posts[@]}" || true
done
[ "$(q 'SELECT count(*) FROM report_page_instance')" -gt "$before_pages" ] || fail "site kills: no page instance was made"
[ "$(incomplete)" -eq 0 ] || fail "site kills: $(incomplete) page instances without all their parameter links"
[ "$(q 'PRAGMA integrity_check')" = ok ] || fail "site kills: integrity_check"

[ "$failed" -eq 0 ] && echo "concurrent saves: all checks passed"
exit "$failed"
