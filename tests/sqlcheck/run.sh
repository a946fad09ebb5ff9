#!/usr/bin/env bash
# Records every SQL text the library sends while the test suite runs (the database
# interface's VEXLAN256_SQL_LOG switch), then parses each distinct statement with
# node-sql-parser's TransactSQL grammar (check.js), and every distinct batch, with
# db/schema.sql, db/procedures.sql and db/sample.sql, with the grammars-v4 ANTLR T-SQL
# grammar (antlr.js). Left out: the engine's and the ODBC
# adapter's own tests, whose statements probe the adapters rather than come from the
# library, and the dispatch sweep and the thread test (the same statements again, with
# hostile values). The embedded engine's internal statements never pass the interface.
# Usage: run.sh PATH-TO-vexlan256_tests
set -euo pipefail
tests="$(realpath "$1")"
here="$(cd "$(dirname "$0")" && pwd)"
if [ ! -d "$here/node_modules/node-sql-parser" ] || [ ! -d "$here/node_modules/antlr4ts-sql" ]; then
  (cd "$here" && npm ci --no-audit --no-fund --loglevel=error)
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
if ! VEXLAN256_SQL_LOG="$work/sql.jsonl" "$tests" \
  --gtest_filter='-Engine*:Odbc*:*OdbcServer*:Strictness*:StockTools*:Writers*:ProcedureCache*:Translator*:BoundLiterals*:BindableLiterals*:DispatchSweep*:ThreadIsolation*' >"$work/tests.log" 2>&1; then
  tail -n 30 "$work/tests.log"
  echo "the test suite failed while recording"
  exit 1
fi
status=0
node "$here/check.js" "$work/sql.jsonl" || status=1
db="$here/../../db"
node "$here/antlr.js" "$work/sql.jsonl" "$db/schema.sql" "$db/procedures.sql" "$db/sample.sql" || status=1
exit $status
