#!/usr/bin/env bash
# Captions and settings as a host page sees them through `vexlan256 run` on a fresh
# sample database: host dictionary first, table second, label administration, the
# per-caller switch, and the connection string shared across classes of one thread.
set -euo pipefail
cmd=$1
. "$(dirname "$0")/lib/engine_tools.sh"  # sqlite3 with the engine's collation
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
db="$tmp/site.db"
"$cmd" init-db "$db" --sample >/dev/null
cs="Driver=SQLite;Database=$db"

run() { "$cmd" run - ; }
caption() { python3 -c '
import json, re, sys
for line in sys.stdin:
    r = json.loads(line).get("result")
    if isinstance(r, str) and "<tr>" in r:
        print(re.search(r"<td class=\"Text\">(.*?)&nbsp;", r).group(1))'; }
failures=0
check() {  # name, expected, actual
  if [ "$2" == "$3" ]; then echo "ok - $1"; else echo "FAIL - $1: expected [$2] got [$3]"; failures=$((failures + 1)); fi
}

# The connection string given to MailMerge serves the address object on the same thread.
got=$(run <<EOF2 | caption
{"new": "vexlan256.MailMerge", "as": "m"}
{"call": "m.Connection", "args": ["$cs"]}
{"new": "vexlan256.address", "as": "a"}
{"call": "a.TextID", "args": [1]}
{"call": "a.BuildEmail", "args": {"sfEmail": "a@b.com"}}
{"call": "a.TextID", "args": [2]}
{"call": "a.BuildEmail", "args": {"sfEmail": "a@b.com"}}
{"call": "a.appDictShowText", "args": [{"\$dict": {"GeneralEmail2": "From the host:"}}]}
{"call": "a.BuildEmail", "args": {"sfEmail": "a@b.com"}}
{"call": "a.TextID", "args": [1]}
{"call": "a.BuildEmail", "args": {"sfEmail": "a@b.com"}}
EOF2
)
check "table, other label set, dictionary, dictionary miss" \
  "$(printf 'E-mail:\nCourriel :\nFrom the host:\nE-mail:')" "$got"

# Label administration for one caller address: the caller sees area and label, and a
# label the table lacks is added once.
sqlite3 "$db" "UPDATE web_config SET setting = 'true' WHERE global_config = 'globalShowLabel'; DELETE FROM web_text WHERE web_text_area = 'General' AND web_text_label = 'Email';"
script=$(cat <<EOF2
{"new": "vexlan256.address", "as": "a"}
{"call": "a.Connection", "args": ["$cs"]}
{"call": "a.TextID", "args": [1]}
{"call": "a.RemoteHostIP", "args": ["127.0.0.1   "]}
{"call": "a.BuildEmail", "args": {"sfEmail": "a@b.com"}}
{"call": "a.BuildEmail", "args": {"sfEmail": "a@b.com"}}
{"call": "a.RemoteHostIP", "args": ["10.1.1.1"]}
{"call": "a.BuildEmail", "args": {"sfEmail": "a@b.com"}}
EOF2
)
got=$(echo "$script" | run | caption)
check "administration marks the label for its caller only" \
  "$(printf '(General/Email)Email:\n(General/Email)Email:\nEmail:')" "$got"
check "a new label is inserted once, with text id 1" "1|1|" \
  "$(sqlite3 "$db" "SELECT count(*), min(text_id), ifnull(max(web_text), '') FROM web_text WHERE web_text_area = 'General' AND web_text_label = 'Email'")"

echo "labels through run: $((3 - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
