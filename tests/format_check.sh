#!/usr/bin/env bash
# Every C++ source of the repository is formatted by the project's .clang-format, and no
# tracked file keeps the markers of an unfinished merge.
set -euo pipefail
cd "$1"
files=$(git ls-files '*.cpp' '*.hpp')
clang-format --dry-run -Werror $files
echo "format: $(echo "$files" | wc -l) files checked"
if git grep -n -I -E '^(<<<<<<< |>>>>>>> )' -- . ':!tests/format_check.sh'; then
  echo "format: the lines above are merge conflict markers"
  exit 1
fi
