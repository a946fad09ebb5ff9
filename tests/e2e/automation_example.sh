#!/usr/bin/env bash
# The documented automation example, line for line, through the command and a pipe.
set -euo pipefail
cmd=$1
expected='{"ok":true}
{"result":"O'"''"'Brien","type":"String","byref":{}}
{"ok":true}
{"result":{"$empty":true},"type":"Empty","byref":{"connectionString":"Driver=SQLite;Database=site.db"}}
{"result":"J-L P","type":"String","byref":{"sInput":"jean-luc picard"}}'
actual=$(cat <<'SCRIPT' | "$cmd" run -
{"new": "vexlan256.Helper", "as": "h"}
{"call": "h.returnSQLFriendlyString", "args": ["O'Brien"]}
{"new": "vexlan256.address", "as": "a"}
{"call": "a.Connection", "args": ["Driver=SQLite;Database=site.db"]}
{"call": "a.GetInitials", "args": ["jean-luc picard"]}
SCRIPT
)
if [ "$actual" != "$expected" ]; then
  echo "expected:"; echo "$expected"; echo "got:"; echo "$actual"
  exit 1
fi
echo "automation example: 1 passed, 0 failed"
