#!/usr/bin/env bash
# Every example of docs/automation.md, in order, as one script through the command:
# each operation line must print the line written under it.
set -euo pipefail
cmd=$(realpath "$1")
root="$(cd "$(dirname "$0")/../.." && pwd)"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$cmd" init-db "$tmp/ex.db" --sample >/dev/null
python3 - "$root/docs/automation.md" "$tmp" <<'PY'
import json, re, sys
doc, tmp = sys.argv[1], sys.argv[2]
ops = ("new", "call", "get", "let", "set", "each", "release")
script, expected = [], []
lines = [l for block in re.findall(r"```\n(.*?)```", open(doc).read(), re.S) for l in block.splitlines()]
for i, line in enumerate(lines):
    try:
        op = json.loads(line)
    except ValueError:
        continue
    if isinstance(op, dict) and any(k in op for k in ops) and i + 1 < len(lines):
        script.append(line)
        expected.append(lines[i + 1])
open(tmp + "/script.jsonl", "w").write("\n".join(script) + "\n")
open(tmp + "/expected", "w").write("\n".join(expected) + "\n")
print(len(script), "examples")
PY
(cd "$tmp" && "$cmd" run script.jsonl >actual) || true
if ! diff -u "$tmp/expected" "$tmp/actual"; then
  echo "docs/automation.md: an example prints something else"
  exit 1
fi
echo "docs/automation.md examples: all printed as documented"
