#!/usr/bin/env bash
# A bounded loopback load test of the address save road (see load.py): 8 clients for
# $VEXLAN256_LOAD_SECONDS seconds (3 in the default test run; 30 for the full figure:
# VEXLAN256_LOAD_SECONDS=30 tests/e2e/load.sh build/dev/vexlan256).
# Usage: load.sh PATH-TO-vexlan256
set -euo pipefail
cmd="$(realpath "$1")"
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
server=""
cleanup() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

db="$work/site.db"
"$cmd" init-db "$db" --sample >/dev/null
port="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
"$cmd" serve --db "$db" --port "$port" >"$work/serve.log" 2>&1 &
server=$!
for _ in $(seq 100); do
  grep -q "sample site on" "$work/serve.log" && break
  kill -0 "$server" 2>/dev/null || { cat "$work/serve.log"; exit 1; }
  sleep 0.1
done
python3 "$here/load.py" "$port" "$db" "$cmd" || { echo "--- server log"; tail -20 "$work/serve.log"; exit 1; }
kill -0 "$server" || { echo "the server died"; exit 1; }
