#!/usr/bin/env bash
# Drives the sample site in headless Chromium: a fresh sample database, `vexlan256 serve`
# on a free port of 127.0.0.1, and the flows of site_check.js. Screenshots of the main
# pages go to docs/screenshots/ (or $VEXLAN256_SCREENSHOT_DIR).
# Usage: site.sh PATH-TO-vexlan256
set -euo pipefail
cmd="$(realpath "$1")"
here="$(cd "$(dirname "$0")" && pwd)"
if [ ! -d "$here/node_modules/playwright-core" ]; then
  (cd "$here" && npm ci --no-audit --no-fund --loglevel=error)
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

db="$work/site.db"
"$cmd" init-db "$db" --sample >/dev/null
port="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
export VEXLAN256_REPORT_HASH_KEY="e2e-$RANDOM$RANDOM"
"$cmd" serve --db "$db" --port "$port" >"$work/serve.log" 2>&1 &
server=$!
for _ in $(seq 100); do
  grep -q "sample site on" "$work/serve.log" && break
  kill -0 "$server" 2>/dev/null || { cat "$work/serve.log"; exit 1; }
  sleep 0.1
done

shots="${VEXLAN256_SCREENSHOT_DIR:-$here/../../docs/screenshots}"
mkdir -p "$shots"
VEXLAN256_SITE="http://127.0.0.1:$port" VEXLAN256_DB="$db" VEXLAN256_CMD="$cmd" VEXLAN256_SCREENSHOT_DIR="$shots" \
  node "$here/site_check.js" || { echo "--- server log"; cat "$work/serve.log"; exit 1; }
