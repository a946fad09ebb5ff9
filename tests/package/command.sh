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
