#!/usr/bin/env bash
# Stored markup: a marker with markup in it is written into every text column of the
# sample database, then every page the site links to (and the mail merge preview and the
# report links) is loaded; the marker must never reach a page unencoded, only as text.
# Usage: stored_markup.sh PATH-TO-vexlan256
set -euo pipefail
cmd="$(realpath "$1")"
here="$(cd "$(dirname "$0")" && pwd)"
export VEXLAN256_REPORT_HASH_KEY="e2e-$RANDOM$RANDOM"
. "$here/lib/sample_site.sh"
PYTHONDONTWRITEBYTECODE=1 python3 "$here/stored_markup.py" "$port" "$db" ||
  fail_showing_log
