#!/usr/bin/env bash
# README's command list: every subcommand it names answers --help, and every option it
# gives a subcommand is in that subcommand's usage.
# Usage: readme_commands.sh PATH-TO-vexlan256
set -euo pipefail
cmd="$(realpath "$1")"
root="$(cd "$(dirname "$0")/../.." && pwd)"
failures=0
lines=$(awk '/^## The command/{on=1} on && /^```$/{n++; next} on && n==1' "$root/README.md" | grep '^vexlan256 ')
[ -n "$lines" ] || { echo "FAIL - no command list in README"; exit 1; }
while read -r line; do
  sub=$(awk '{print $2}' <<<"$line")
  usage=$("$cmd" "$sub" --help 2>&1) || true
  if ! grep -q "usage: vexlan256 $sub" <<<"$usage"; then
    echo "FAIL - $sub: no usage"; failures=$((failures + 1)); continue
  fi
  for opt in $(grep -oE -- '--[a-z]+' <<<"${line%%#*}"); do
    if grep -q -- "$opt" <<<"$usage"; then echo "ok - $sub $opt"; else echo "FAIL - $sub $opt is not in its usage"; failures=$((failures + 1)); fi
  done
done <<<"$lines"
[ "$failures" -eq 0 ] || { echo "$failures failed"; exit 1; }
echo "README's commands: every one and its options exist"
