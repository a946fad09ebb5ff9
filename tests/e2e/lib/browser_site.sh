# Sourced by the scripts that drive the sample site in Chromium: node_modules, a fresh
# sample site with a report hash key of the test's own (sample_site.sh), and the
# screenshot folder, build/screenshots/ or $VEXLAN256_SCREENSHOT_DIR, in $shots.
# Needs $cmd.
lib_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$lib_dir/node_modules.sh"
export VEXLAN256_REPORT_HASH_KEY="e2e-$RANDOM$RANDOM"
. "$lib_dir/sample_site.sh"
shots="${VEXLAN256_SCREENSHOT_DIR:-$lib_dir/../../../build/screenshots}"
mkdir -p "$shots"
