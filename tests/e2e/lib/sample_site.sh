# Sourced by the site's e2e scripts: a fresh sample database in a temporary folder and
# `vexlan256 serve` on a free port of 127.0.0.1, stopped and removed on exit.
# Needs $cmd (the command); sets $work, $db, $port and $server, and gives the sqlite3 shell
# and Python the engine's collation (engine_tools.sh). fail_showing_log ends a script
# whose check failed, with the server's log.
. "$(dirname "${BASH_SOURCE[0]}")/engine_tools.sh"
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
fail_showing_log() {
  echo "--- server log"
  cat "$work/serve.log"
  exit 1
}

db="$work/site.db"
# A script may define make_site_db to make another database in place of the sample.
if declare -F make_site_db >/dev/null; then make_site_db; else "$cmd" init-db "$db" --sample >/dev/null; fi
port="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
# The server keeps a report key it makes in the settings file: the test's own, never the
# system's.
export VEXLAN256_SETTINGS="${VEXLAN256_SETTINGS:-$work/settings.ini}"
"$cmd" serve --db "$db" --port "$port" >"$work/serve.log" 2>&1 &
server=$!
for _ in $(seq 100); do
  grep -q "sample site on" "$work/serve.log" && break
  kill -0 "$server" 2>/dev/null || { cat "$work/serve.log"; exit 1; }
  sleep 0.1
done
