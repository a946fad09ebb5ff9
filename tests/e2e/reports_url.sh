#!/usr/bin/env bash
# A report page instance through `vexlan256 run`, as a host page uses it: created on a
# sample report, given values (an apostrophe, a date, "[/NULL]"), saved, reloaded by a
# new Report object, rendered with and without a temporary value. Python's hashlib
# checks every checksum of the URLs and every value is decoded back from its
# Windows-1252 %-codes; the stored rows are
# read with the stock sqlite3 shell, and three more load-save rounds change none of them.
set -euo pipefail
cmd=$1
. "$(dirname "$0")/lib/engine_tools.sh"  # sqlite3 with the engine's collation
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
db="$tmp/site.db"
"$cmd" init-db "$db" --sample >/dev/null
cs="Driver=SQLite;Database=$db"
key='s3cr€t & clé'
failures=0
checks=0
check() {  # name, expected, actual
  checks=$((checks + 1))
  if [ "$2" == "$3" ]; then echo "ok - $1"; else echo "FAIL - $1: expected [$2] got [$3]"; failures=$((failures + 1)); fi
}
errors() { grep -c '"error"' || true; }

report=$(sqlite3 "$db" "SELECT report_ref FROM report WHERE report_name = 'Events by date'")

# Create, set the values, save.
out=$("$cmd" run - <<EOF2
{"new": "vexlan256.Report", "as": "r"}
{"call": "r.CreateNewPageInstance", "args": [$report, "Ann's page", "e2e user", "$cs"]}
{"get": "r.CurrentPageInstance", "as": "pi"}
{"get": "pi.ParameterSet", "as": "s"}
{"get": "s.Item", "args": [1], "as": "p1"}
{"get": "s.Item", "args": [2], "as": "p2"}
{"get": "s.Item", "args": [3], "as": "p3"}
{"let": "p1.ParameterValue", "value": "Members' talk"}
{"let": "p2.ParameterValue", "value": "15/09/2026"}
{"let": "p3.ParameterValue", "value": "[/NULL]"}
{"call": "r.SaveReport"}
EOF2
)
check "create and save without errors" 0 "$(echo "$out" | errors)"
page=$(sqlite3 "$db" "SELECT max(report_page_instance_ref) FROM report_page_instance")
check "stored as set, apostrophes single" \
  "Ann's page|3|e2e user
Members' talk|e2e user
15/09/2026|e2e user
[/NULL]|e2e user" \
  "$(sqlite3 "$db" "SELECT page_name, page_report_ref, context_user FROM report_page_instance WHERE report_page_instance_ref = $page;
     SELECT rp.parameter_value, rp.parameter_context_ref FROM report_page_instance_parameter x JOIN report_parameter rp
     ON rp.report_parameter_ref = x.report_parameter_ref WHERE x.report_page_instance_ref = $page
     ORDER BY x.report_page_instance_parameter_ref")"

# Reload through a new object; render; add a temporary value for the "[/NULL]" one; render.
out=$("$cmd" run - <<EOF2
{"new": "vexlan256.Report", "as": "r2"}
{"call": "r2.LoadReport", "args": [$report, "e2e user", "$cs"]}
{"call": "r2.ReportRenderURL", "args": ["$key", $page]}
{"call": "r2.PageInstanceItem", "args": ["$page"], "as": "pi"}
{"call": "pi.AddTempParameter", "args": ["[/NULL]", "Town hall, room 2"]}
{"call": "r2.ReportRenderURL", "args": ["$key", $page]}
{"get": "pi.PageName"}
{"each": "r2", "as": "pg"}
{"get": "pg3.PageName"}
EOF2
)
check "reload and render without errors" 0 "$(echo "$out" | errors)"
check "page name reads back" '"Ann'"'"'s page"' "$(echo "$out" | sed -n 7p | python3 -c 'import json,sys; print(json.dumps(json.load(sys.stdin)["result"]))')"

check "a report enumerates its page instances" '3 "Ann'"'"'s page"' \
  "$(echo "$out" | sed -n '8,9p' | python3 -c 'import json, sys
items, name = (json.loads(l) for l in sys.stdin)
print(len(items["items"]), json.dumps(name["result"]))')"

# Prints the decoded values and the checksum keys verified, in order; fails on any mismatch.
verify() {  # line of the run output holding the URL
  url=$(echo "$out" | sed -n "$1p" | python3 -c 'import json, sys; print(json.load(sys.stdin)["result"])')
  python3 - "$key" "$url" <<'PY'
import hashlib, json, re, sys
key, url = sys.argv[1], sys.argv[2]
page, query = url.split("?", 1)
assert page == "render_events.asp", page
pairs = [s.split("=", 1) for s in query.split("&") if s]
# The digest's bytes are the low bytes of the text's UTF-16 code units (the library's MD5
# rule); they equal the Windows-1252 bytes except for the code page's 0x80-0x9F characters,
# such as the euro sign in the key.
def md5(t):
    units = (t + key).encode("utf-16-le")
    return hashlib.md5(units[0::2]).hexdigest()
def decode(v):
    assert re.fullmatch(r"[A-Za-z0-9+%]*", v), v
    return re.sub(r"%([0-9A-F]{2})", lambda m: bytes([int(m.group(1), 16)]).decode("cp1252"),
                  v.replace("+", " "))
values = {}
count = None
last = ""
passes = ["type", "start", "venue"]
checked = []
for k, v in pairs:
    if k == "ParamCount":
        count = int(v)
        continue
    m = re.fullmatch(r"PCheckSum(DateCheck)?(\d+)([DMY]?)", k)
    if not m:
        values[k] = decode(v)
        continue
    i = int(m.group(2))
    name = passes[i - 1]
    if m.group(1):
        assert v == "Y", (k, v)
        checked.append(k)
        continue
    if m.group(3):
        part = values[name + m.group(3)]
        assert v == md5(part), (k, v)
        d, mo, y = values[name].split("/")
        assert part == str(int({"D": d, "M": mo, "Y": y}[m.group(3)])), (k, part)
    elif name in values:
        assert v == md5(values[name]), (k, v)
        last = v
    else:  # a "[/NULL]" parameter repeats the last whole-value checksum
        assert v == last, (k, v, last)
    checked.append(k)
assert count == 3, count
print(json.dumps({p: values.get(p) for p in passes}))
print(" ".join(checked))
PY
}
check "stored values: checksums and decoded values" \
  '{"type": "Members'"'"' talk", "start": "15/09/2026", "venue": null}
PCheckSum1 PCheckSum1 PCheckSum2 PCheckSum2D PCheckSum2M PCheckSum2Y PCheckSumDateCheck2 PCheckSum2 PCheckSum3' \
  "$(verify 3)"
check "temporary value replaces the [/NULL] one" \
  '{"type": "Members'"'"' talk", "start": "15/09/2026", "venue": "Town hall, room 2"}
PCheckSum1 PCheckSum1 PCheckSum2 PCheckSum2D PCheckSum2M PCheckSum2Y PCheckSumDateCheck2 PCheckSum2 PCheckSum3' \
  "$(verify 6)"

# Three load-save rounds leave every stored row as it was (links compared by content).
snapshot() {
  sqlite3 "$db" "SELECT * FROM report; SELECT * FROM report_page_instance; SELECT * FROM report_parameter;
    SELECT report_page_instance_ref, report_parameter_definition_ref, report_parameter_ref, user_context
    FROM report_page_instance_parameter ORDER BY report_page_instance_ref, report_page_instance_parameter_ref"
}
before=$(snapshot)
for round in 1 2 3; do
  out=$("$cmd" run - <<EOF2
{"new": "vexlan256.Report", "as": "r"}
{"call": "r.LoadReport", "args": [$report, "e2e user", "$cs"]}
{"call": "r.SaveReport"}
EOF2
  )
  check "round $round: no errors" 0 "$(echo "$out" | errors)"
  check "round $round: stored rows unchanged" "$before" "$(snapshot)"
done

echo "reports through run: $((checks - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
