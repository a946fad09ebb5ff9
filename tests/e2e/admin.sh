#!/usr/bin/env bash
# The sample site as a new administrator uses it, in headless Chromium: saves that fail
# half-way store nothing and say so, corrections after a warning are saved, the quick
# details and organisation forms answer with their messages, the statement names its
# member, merge fields name what is missing, and every page passes axe-core's checks.
# Screenshots go to build/screenshots/ (or $VEXLAN256_SCREENSHOT_DIR).
# Usage: admin.sh PATH-TO-vexlan256
set -euo pipefail
cmd="$(realpath "$1")"
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/lib/browser_site.sh"
VEXLAN256_SCREENSHOT_DIR="$shots" VEXLAN256_SITE="http://127.0.0.1:$port" VEXLAN256_DB="$db" VEXLAN256_WORK="$work" \
  node "$here/admin_check.js" || fail_showing_log
