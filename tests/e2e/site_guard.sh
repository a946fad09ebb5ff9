#!/usr/bin/env bash
# The sample site as a web application under attack: the security headers on every
# answer, cross-site and token-less posts refused on every POST route, fields taken from
# the body only, no change on GET (a mail merge preview whose statement writes),
# statuses of failed saves, empty and badly framed posts and a locked database, and 32
# slow clients that must not keep a normal request waiting, each cut off with a 408 at
# its request's deadline.
# Usage: site_guard.sh PATH-TO-vexlan256
set -euo pipefail
cmd="$(realpath "$1")"
here="$(cd "$(dirname "$0")" && pwd)"
export VEXLAN256_REPORT_HASH_KEY="e2e-$RANDOM$RANDOM"
. "$here/lib/sample_site.sh"
PYTHONDONTWRITEBYTECODE=1 python3 "$here/site_guard.py" "$port" "$db" "$work/serve.log" ||
  fail_showing_log
