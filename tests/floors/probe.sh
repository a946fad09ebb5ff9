#!/usr/bin/env bash
# Builds the probe targets of tests/CMakeLists.txt in the build tree BINDIR: each one
# compiles a single include with the include path of one floor. A probe marked "fails"
# includes a header of a higher floor and must stop with that header not found; one
# marked "builds" includes a header of its own floor or a lower one and must compile
# (so a failure above comes from the floors, not from the probe).
# Usage: probe.sh BINDIR TARGET:fails|builds:HEADER...
set -uo pipefail
bindir="$1"
shift
status=0
for probe in "$@"; do
  IFS=: read -r target expect header <<<"$probe"
  out=$(cmake --build "$bindir" --target "$target" 2>&1)
  built=$?
  if [ "$expect" = builds ]; then
    if [ $built -eq 0 ]; then
      echo "ok   $target builds ($header)"
    else
      echo "FAIL $target does not build ($header):"
      echo "$out" | tail -n 5
      status=1
    fi
  elif [ $built -ne 0 ] && grep -Eq "${header}.*(No such file|not found)" <<<"$out"; then
    echo "ok   $target refused: $header not found"
  else
    echo "FAIL $target: $header was found (or the build failed otherwise):"
    echo "$out" | tail -n 5
    status=1
  fi
done
exit $status
