#!/usr/bin/env bash
# Renders the contact forms through `vexlan256 run` into a page with a table and a
# form, loads it in headless Chromium and checks the fields in the DOM and the post.
# Usage: forms.sh PATH-TO-vexlan256
set -euo pipefail
cmd="$(realpath "$1")"
. "$(dirname "$0")/lib/engine_tools.sh"  # sqlite3 with the engine's collation
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/lib/node_modules.sh"
VEXLAN256_CMD="$cmd" node "$here/forms_check.js"
