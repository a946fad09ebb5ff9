#!/usr/bin/env bash
# scripts/bench_ratios.py on made-up results: each kind of pair gives its ratio and
# verdict, a pair without a target is shown but not counted, a missing figure is a
# miss, and a malformed pairs line is refused with its file and line.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/pairs" "$work/results"
cat >"$work/pairs/a_bench.pairs" <<'PAIRS'
# comments and blank lines are skipped

BM_Fast BM_Ref time 1.5   # 120/100: met
BM_Slow BM_Ref time 1.5   # 200/100: missed
BM_Fast BM_Ref speed 0.9  # 100/120 = 0.83: missed
BM_Ref BM_Fast speed 1.1  # 120/100: met
BM_Grow/1000 BM_Grow/10 growth 1.2  # (3000/1000) / (20/10) = 1.5: missed
BM_Fast BM_Slow time -    # for the record
BM_Fast:statements BM_Fast:documented equal -
BM_Absent BM_Ref time 2
BM_Grow/1000 BM_Grow/10 extra 0.002  # 3 ns - 2 ns a unit = +0.001 us: met
BM_Py/100/manual_time BM_Grow/10 extra 0.001  # 5 ns - 2 ns a unit = +0.003 us: missed
PAIRS
cat >"$work/results/a_bench.json" <<'JSON'
{"benchmarks": [
 {"name": "BM_Ref", "run_name": "BM_Ref", "run_type": "iteration", "real_time": 999, "time_unit": "ns"},
 {"name": "BM_Ref_median", "run_name": "BM_Ref", "run_type": "aggregate", "aggregate_name": "median", "real_time": 100, "time_unit": "ns"},
 {"name": "BM_Ref_mean", "run_name": "BM_Ref", "run_type": "aggregate", "aggregate_name": "mean", "real_time": 5000, "time_unit": "ns"},
 {"name": "BM_Fast", "run_name": "BM_Fast", "run_type": "iteration", "real_time": 0.12, "time_unit": "us", "statements": 11, "documented": 11},
 {"name": "BM_Slow", "run_name": "BM_Slow", "run_type": "iteration", "real_time": 200, "time_unit": "ns"},
 {"name": "BM_Grow/10", "run_name": "BM_Grow/10", "run_type": "iteration", "real_time": 20, "time_unit": "ns"},
 {"name": "BM_Grow/1000", "run_name": "BM_Grow/1000", "run_type": "iteration", "real_time": 3, "time_unit": "us"},
 {"name": "BM_Py/100/manual_time", "run_name": "BM_Py/100/manual_time", "run_type": "iteration", "real_time": 500, "time_unit": "ns"}
]}
JSON
out=$(python3 "$root/scripts/bench_ratios.py" "$work/results" --pairs "$work/pairs" \
  --markdown "$work/doc.md")
echo "$out"
line() { grep -E "^$1 +$2 " <<<"$out"; }
fail() { echo "FAIL: $*" >&2; exit 1; }
line BM_Fast BM_Ref | grep -q '1.20x (120 ns / 100 ns) *<= 1.5x *ok' || fail "time met (median used)"
line BM_Slow BM_Ref | grep -q '2.00x.*MISSED' || fail "time missed"
line BM_Fast BM_Ref | grep -q '0.83x faster.*>= 0.9x *MISSED' || fail "speed missed"
line BM_Ref BM_Fast | grep -q '1.20x faster.*ok' || fail "speed met"
line BM_Grow/1000 BM_Grow/10 | grep -q '1.50x per unit.*MISSED' || fail "growth per unit"
line BM_Fast BM_Slow | grep -q '0.60x.* - *-$' || fail "no target"
line BM_Fast:statements BM_Fast:documented | grep -q '11 vs 11 *equal *ok' || fail "counters"
line BM_Absent BM_Ref | grep -q 'not run (BM_Absent).*MISSED' || fail "missing figure"
line BM_Grow/1000 BM_Grow/10 | grep -q '+0.001 us per unit (3 ns / 2 ns) *<= +0.002 us *ok' || fail "extra met"
line BM_Py/100/manual_time BM_Grow/10 | grep -q '+0.003 us per unit (5 ns / 2 ns) *<= +0.001 us *MISSED' ||
  fail "extra missed"
[[ $(tail -n 1 <<<"$out") == "4 of 9 targets met" ]] || fail "count line"
grep -q '^4 of 9 targets met$' "$work/doc.md" || fail "markdown count"
grep -q 'cores (nproc)' "$work/doc.md" || fail "markdown cores"

echo 'BM_X BM_Y quick 2' >"$work/pairs/b_bench.pairs"
if err=$(python3 "$root/scripts/bench_ratios.py" "$work/results" --pairs "$work/pairs" 2>&1); then
  fail "a bad kind was accepted"
fi
grep -q "b_bench.pairs:1: unknown kind 'quick'" <<<"$err" || fail "bad line message: $err"
echo "bench_ratios: all checks passed"
