#!/usr/bin/env bash
# `cmake --install` puts the module into the interpreter's site-packages under the
# prefix, where it imports and finds the installed library by itself.
set -euo pipefail
build_dir=$1 python=$2 sitedir=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cmake --install "$build_dir" --prefix "$tmp/prefix" >/dev/null
ls "$tmp/prefix/$sitedir"/vexlan256*.so "$tmp/prefix/$sitedir/vexlan256.pyi" >/dev/null
cd "$tmp"
env -u LD_LIBRARY_PATH PYTHONPATH="$tmp/prefix/$sitedir" "$python" -c "
import vexlan256, os
assert vexlan256.__file__.startswith('$tmp/prefix/'), vexlan256.__file__
libs = [l.split()[-1] for l in open('/proc/self/maps') if 'libvexlan256.so' in l]
assert libs and all(l.startswith('$tmp/prefix/') for l in libs), libs
print(vexlan256.CreateObject('vexlan256.Helper').returnSQLFriendlyString(\"O'Brien\"))
"
