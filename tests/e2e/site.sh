#!/usr/bin/env bash
# Drives the sample site in headless Chromium: a fresh sample database, `vexlan256 serve`
# on a free port of 127.0.0.1, and the flows of site_check.js. Screenshots of the main
# pages go to build/screenshots/ (or $VEXLAN256_SCREENSHOT_DIR); scripts/screenshots
# alone refreshes the tracked ones in docs/screenshots/.
# Usage: site.sh PATH-TO-vexlan256
set -euo pipefail
cmd="$(realpath "$1")"
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/lib/browser_site.sh"
VEXLAN256_SITE="http://127.0.0.1:$port" VEXLAN256_DB="$db" VEXLAN256_CMD="$cmd" VEXLAN256_SCREENSHOT_DIR="$shots" \
  node "$here/site_check.js" || fail_showing_log
