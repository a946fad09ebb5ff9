#!/usr/bin/env bash
# The Flask example in headless Chromium: started by examples/flask/run on a free port
# of 127.0.0.1 with a fresh sample database, then walked through its address form, the
# save (a change and a refused one) and the person search.
# Usage: browser.sh BUILD_DIR
set -euo pipefail
build="$(realpath "$1")"
root="$(cd "$(dirname "$0")/../.." && pwd)"
e2e="$root/tests/e2e"
if [ ! -d "$e2e/node_modules/playwright-core" ]; then
  (cd "$e2e" && npm ci --no-audit --no-fund --loglevel=error)
fi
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
port="$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
VEXLAN256_BUILD_DIR="$build" "$root/examples/flask/run" --port "$port" --db "$work/site.db" \
  >"$work/flask.log" 2>&1 &
server=$!
for _ in $(seq 100); do
  grep -q "Running on http://127.0.0.1:$port" "$work/flask.log" && break
  kill -0 "$server" 2>/dev/null || { cat "$work/flask.log"; exit 1; }
  sleep 0.1
done
VEXLAN256_COLLATION_EXTENSION="$build/libvexlan256_collation.so" NODE_PATH="$e2e/node_modules" EXAMPLE_URL="http://127.0.0.1:$port" DB="$work/site.db" \
  node "$root/tests/python/browser_check.js" || { cat "$work/flask.log"; exit 1; }
