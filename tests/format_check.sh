#!/usr/bin/env bash
# Every C++ source of the repository is formatted by the project's .clang-format.
set -euo pipefail
cd "$1"
files=$(git ls-files '*.cpp' '*.hpp')
clang-format --dry-run -Werror $files
echo "format: $(echo "$files" | wc -l) files checked"
