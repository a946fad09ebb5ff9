#!/usr/bin/env bash
# `cmake --install` puts a command on the prefix's bin/ that runs from there: it finds
# the installed library and answers an automation script.
set -euo pipefail
build_dir=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cmake --install "$build_dir" --prefix "$tmp/prefix" >/dev/null
cmd="$tmp/prefix/bin/vexlan256"
[ -x "$cmd" ] || { echo "no $cmd"; exit 1; }
# No LD_LIBRARY_PATH: the installed command must find the installed library itself.
env -u LD_LIBRARY_PATH "$cmd" --version
printf '%s\n' '{"new": "vexlan256.Helper", "as": "h"}' \
  '{"call": "h.returnSQLFriendlyString", "args": ["O'"'"'Brien"]}' |
  env -u LD_LIBRARY_PATH "$cmd" run -
# The collation's SQLite extension is installed beside the library, and the stock shell
# compares an installed database's texts with it.
lib=$(dirname "$(find "$tmp/prefix" -name 'libvexlan256.so' | head -1)")
[ -f "$lib/libvexlan256_collation.so" ] || { echo "no libvexlan256_collation.so in $lib"; exit 1; }
env -u LD_LIBRARY_PATH "$cmd" init-db "$tmp/site.db" --sample >/dev/null
found=$(sqlite3 -cmd ".load $lib/libvexlan256_collation" "$tmp/site.db" \
  "SELECT count(*) FROM individual WHERE surname = 'HOLLIS  '")
[ "$found" -ge 1 ] || { echo "the installed collation found no Hollis: $found"; exit 1; }
echo "installed collation finds $found"
