#!/usr/bin/env bash
# `vexlan256 run` with a script it cannot read: exit status 2, and the reason on standard
# error as docs/automation.md shows it (no such file, a folder, no permission).
set -euo pipefail
cmd=$(realpath "$1")
tmp=$(mktemp -d)
trap 'chmod -R u+rwx "$tmp"; rm -rf "$tmp"' EXIT
failures=0
check() {  # name, expected, actual
  if [ "$2" == "$3" ]; then echo "ok - $1"; else echo "FAIL - $1: expected [$2] got [$3]"; failures=$((failures + 1)); fi
}
cd "$tmp"
mkdir scripts
cases=("nope.jsonl|vexlan256 run: cannot read nope.jsonl: No such file or directory"
       "scripts/|vexlan256 run: cannot read scripts/: it is a folder, not a script")
# Without read permission (an ordinary user only: root reads every file).
if [ "$(id -u)" -ne 0 ]; then
  echo '{"new": "vexlan256.Helper"}' >locked.jsonl
  chmod 000 locked.jsonl
  cases+=("locked.jsonl|vexlan256 run: cannot read locked.jsonl: Permission denied")
fi
for c in "${cases[@]}"; do
  file=${c%%|*}
  set +e
  out=$("$cmd" run "$file" 2>err)
  status=$?
  set -e
  check "$file: exit status" 2 "$status"
  check "$file: reason" "${c#*|}" "$(cat err)"
  check "$file: nothing printed" "" "$out"
done
[ "$failures" -eq 0 ] || { echo "$failures failed"; exit 1; }
echo "run: unreadable scripts refused with their reason"
