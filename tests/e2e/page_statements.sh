#!/usr/bin/env bash
# The form pages fill the host dictionaries once per request: with them, a caption or
# switch the tables hold costs no statement of its own. Records the SQL the server sends
# for each form page and fails on a setting looked up on its own, or a label looked up
# twice for one page (without the dictionaries every caption asks the same switches).
# Usage: page_statements.sh PATH-TO-vexlan256
set -euo pipefail
cmd="$(realpath "$1")"
here="$(cd "$(dirname "$0")" && pwd)"
log="$(mktemp)"
export VEXLAN256_SQL_LOG="$log"
. "$here/lib/sample_site.sh"
trap 'cleanup; rm -f "$log"' EXIT
status=0
for page in "address?person=1" "person?person=1" "quick?person=2" "organisation?org=1" \
  "person/new" "organisation/new" "mailmerge"; do
  : >"$log"
  code=$(curl -s -o /dev/null -w '%{http_code}' "http://127.0.0.1:$port/$page")
  if [ "$code" != 200 ]; then
    echo "/$page answered $code"
    status=1
    continue
  fi
  python3 - "$log" "/$page" <<'PY' || status=1
import collections, json, sys
sql = [json.loads(line).get("sql", "") for line in open(sys.argv[1])]
bad = [s for s in sql if "FROM web_config WHERE" in s]
twice = [s for s, n in collections.Counter(sql).items() if n > 1 and "FROM web_text" in s]
print("%s: %d statements" % (sys.argv[2], len(sql)))
for s in bad:
    print("  setting looked up on its own: " + s)
for s in twice:
    print("  sent more than once: " + s)
sys.exit(1 if bad or twice or not sql else 0)
PY
done
exit $status
