#!/usr/bin/env bash
# Parses each distinct statement of a record of the SQL the library sent (the database
# interface's VEXLAN256_SQL_LOG, written by the tests while they ran: see
# tests/CMakeLists.txt for which) with node-sql-parser's TransactSQL grammar (check.js),
# and every distinct batch of it, with db/schema.sql, db/procedures.sql and db/sample.sql,
# with the grammars-v4 ANTLR T-SQL grammar (antlr.js).
# The embedded engine's internal statements never pass the interface. A missing or
# empty record (a selection of tests that sent no SQL) ends with status 77: skipped.
# Usage: run.sh RECORD
set -euo pipefail
record="$1"
here="$(cd "$(dirname "$0")" && pwd)"
if [ ! -s "$record" ]; then
  echo "no SQL recorded in $record"
  exit 77
fi
if [ ! -d "$here/node_modules/node-sql-parser" ] || [ ! -d "$here/node_modules/antlr4ts-sql" ]; then
  (cd "$here" && npm ci --no-audit --no-fund --loglevel=error)
fi
status=0
node "$here/check.js" "$record" || status=1
db="$here/../../db"
node "$here/antlr.js" "$record" "$db/schema.sql" "$db/procedures.sql" "$db/sample.sql" || status=1
exit $status
