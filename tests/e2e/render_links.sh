#!/usr/bin/env bash
# Forged report links against the sample render page: every rearranged, renamed,
# dropped, repeated or re-targeted link is refused with a 400 page naming the check
# that failed; genuine links open, values outside Windows-1252 included; and the worked
# example of docs/report-links.md verifies with Python's hmac and is what the site makes.
# Usage: render_links.sh PATH-TO-vexlan256
set -euo pipefail
cmd="$(realpath "$1")"
here="$(cd "$(dirname "$0")" && pwd)"
# The key of the worked example in docs/report-links.md.
export VEXLAN256_REPORT_HASH_KEY='s3cr€t key'
. "$here/lib/sample_site.sh"
PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$here/lib" python3 "$here/render_links.py" "$port" "$here/../../docs/report-links.md" ||
  fail_showing_log
