#!/usr/bin/env bash
# docs/documents.md's example, run as written from an installed prefix: the statement is
# made, ErrNo and ErrDesc are empty; with a missing template the result is false and
# ErrDesc names the file.
# Usage: documents_doc.sh PATH-TO-vexlan256 (in its build folder)
set -euo pipefail
cmd="$(realpath "$1")"
build="$(dirname "$cmd")"
root="$(cd "$(dirname "$0")/../.." && pwd)"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cmake --install "$build" --prefix "$tmp/prefix" >/dev/null
script=$(awk '/^\$ vexlan256 run - <</{on=1; next} on && /^EOF$/{exit} on' "$root/docs/documents.md" |
  sed "s|PREFIX/|$tmp/prefix/|g")
[ -n "$script" ] || { echo "FAIL - no example in docs/documents.md"; exit 1; }
cd "$tmp"
installed="$tmp/prefix/bin/vexlan256"
env -u LD_LIBRARY_PATH "$installed" init-db site.db --sample >/dev/null
out=$(env -u LD_LIBRARY_PATH -u VEXLAN256_STATEMENT_TEMPLATE "$installed" run - <<<"$script")
failures=0
check() {  # name, expected, actual
  if [ "$2" == "$3" ]; then echo "ok - $1"; else echo "FAIL - $1: expected [$2] got [$3]"; failures=$((failures + 1)); fi
}
check "the statement is made" '{"result":true' "$(sed -n 6p <<<"$out" | cut -c1-14)"
check "ErrNo is empty" '{"result":"","type":"String"}' "$(sed -n 7p <<<"$out")"
check "ErrDesc is empty" '{"result":"","type":"String"}' "$(sed -n 8p <<<"$out")"
check "the file names the member" 1 "$(/usr/bin/python3 -c 'import docx, sys; print(int("Dr P Raman" in [p.text for p in docx.Document(sys.argv[1]).paragraphs]))' statement.docx)"
missing=$(sed "s|$tmp/prefix/share/vexlan256/templates/CPDStatement.dotx|$tmp/nowhere.dotx|" <<<"$script")
out=$(env -u LD_LIBRARY_PATH "$installed" run - <<<"$missing")
check "a missing template answers false" '{"result":false' "$(sed -n 6p <<<"$out" | cut -c1-15)"
check "ErrDesc names the file" 1 "$(sed -n 8p <<<"$out" | grep -c 'nowhere.dotx')"
[ "$failures" -eq 0 ] || { echo "$failures failed"; exit 1; }
echo "docs/documents.md: the example works from an installed prefix"
