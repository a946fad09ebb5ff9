#!/usr/bin/env bash
# docs/settings.example.ini names every deployment key the sources read, and the library
# reads it as it is documented: once restricted to its owner, the values are used, and a
# copy others may read is refused.
# Usage: settings_example.sh PATH-TO-vexlan256
set -euo pipefail
cmd="$(realpath "$1")"
root="$(cd "$(dirname "$0")/../.." && pwd)"
example="$root/docs/settings.example.ini"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
check() {  # name, expected, actual
  if [ "$2" == "$3" ]; then echo "ok - $1"; else echo "FAIL - $1: expected [$2] got [$3]"; failures=$((failures + 1)); fi
}
keys=$(grep -rhoE '(Find|Require)\("[a-z_0-9]+"\)|"weekly_code_[a-z]+"' "$root/src" "$root/tools" |
  sed -E 's/.*"([a-z_0-9]+)".*/\1/' | sort -u)
[ -n "$keys" ] || { echo "FAIL - no keys found in the sources"; exit 1; }
for key in $keys; do
  check "$key is in the example" 1 "$(grep -c "^$key=" "$example")"
  check "$key is in README's table" 1 "$(grep -c "\`$key\`" "$root/README.md" | awk '{print ($1 > 0)}')"
done
# The example as a deployment's file: the cipher works with its key (a round trip).
cp "$example" "$tmp/settings.ini"
chmod 600 "$tmp/settings.ini"
run() {
  unset VEXLAN256_CIPHER_KEY VEXLAN256_SHORT_DATE_FORMAT
  VEXLAN256_SETTINGS="$tmp/settings.ini" "$cmd" run - <<'JSON'
{"new": "vexlan256.decrypt", "as": "d"}
{"call": "d.fEncryptString", "args": ["members only"]}
JSON
}
check "the cipher reads its key from the example" 0 "$(run | grep -c '"error"' || true)"
chmod 644 "$tmp/settings.ini"
check "a copy others may read is refused" 1 "$(run | grep -c 'chmod 600' || true)"
[ "$failures" -eq 0 ] || { echo "$failures failed"; exit 1; }
echo "settings example: every key documented and read"
