#!/usr/bin/env bash
# How `vexlan256 serve` starts and refuses to start: a port in use, out of range or not a
# number ends the command with status 1 and a message that says why; the report hash key
# is made once in the settings file (owner only) and a report link made before a restart
# is still accepted after it.
# Usage: serve_start.sh PATH-TO-vexlan256
set -euo pipefail
cmd="$(realpath "$1")"
unset VEXLAN256_REPORT_HASH_KEY
export VEXLAN256_SETTINGS
work="$(mktemp -d)"
VEXLAN256_SETTINGS="$work/settings.ini"
servers=()
cleanup() {
  for pid in "${servers[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
check() {  # name, expected, actual
  if [ "$2" == "$3" ]; then echo "ok - $1"; else echo "FAIL - $1: expected [$2] got [$3]"; failures=$((failures + 1)); fi
}
free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
db="$work/site.db"
"$cmd" init-db "$db" --sample >/dev/null

# Starts a server on $1, logging to $2; waits until it listens.
start() {
  "$cmd" serve --db "$db" --port "$1" >"$2" 2>&1 &
  servers+=($!)
  for _ in $(seq 100); do
    grep -q "sample site on" "$2" && return 0
    kill -0 "${servers[-1]}" 2>/dev/null || { cat "$2"; return 1; }
    sleep 0.1
  done
  return 1
}

port=$(free_port)
start "$port" "$work/first.log"
check "the key is made once" 1 "$(grep -c '^report_hash_key=' "$VEXLAN256_SETTINGS")"
check "the settings file is its owner's only" 600 "$(stat -c %a "$VEXLAN256_SETTINGS")"
key1=$(grep '^report_hash_key=' "$VEXLAN256_SETTINGS")

# A second server on the same port: refused, status 1, the reason named.
set +e
"$cmd" serve --db "$db" --port "$port" >"$work/second.log" 2>&1 &
second=$!
servers+=($second)
for _ in $(seq 50); do kill -0 "$second" 2>/dev/null || break; sleep 0.1; done
wait "$second"
status=$?
set -e
check "a second server on a port in use ends with status 1" 1 "$status"
check "it says the port is in use" 1 "$(grep -c "cannot listen on 127.0.0.1:$port: Address already in use" "$work/second.log")"
check "it does not claim to listen" 0 "$(grep -c 'sample site on' "$work/second.log" || true)"

for bad in 99999 abc 0 -1 ''; do
  set +e
  out=$("$cmd" serve --db "$db" --port "$bad" 2>&1)
  status=$?
  set -e
  check "--port '$bad' ends with status 1" 1 "$status"
  check "--port '$bad' is named as no port" 1 "$(grep -c "is not a port; give a number from 1 to 65535" <<<"$out")"
done

# A report link from the first run still opens after a restart.
page=$(curl -fsS "http://127.0.0.1:$port/report?report=1")
link=$(grep -o 'href="/render_[^"]*"' <<<"$page" | head -1 | sed -e 's/^href="//' -e 's/"$//' -e 's/&amp;/\&/g')
[ -n "$link" ] || { echo "FAIL - no report link on /report?report=1"; exit 1; }
check "the link opens before the restart" 200 "$(curl -s -o /dev/null -w '%{http_code}' "http://127.0.0.1:$port$link")"
kill "${servers[0]}"
wait "${servers[0]}" 2>/dev/null || true
port=$(free_port)
start "$port" "$work/third.log"
check "the key is kept across restarts" "$key1" "$(grep '^report_hash_key=' "$VEXLAN256_SETTINGS")"
check "the link opens after the restart" 200 "$(curl -s -o /dev/null -w '%{http_code}' "http://127.0.0.1:$port$link")"

if [ "$failures" -ne 0 ]; then echo "$failures failed"; exit 1; fi
echo "serve start: all checks passed"
