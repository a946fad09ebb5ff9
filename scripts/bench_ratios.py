#!/usr/bin/env python3
"""Prints one table of benchmark ratios against their references and targets.

The pairs come from every bench/*.pairs file, one a line:

    BENCHMARK_NAME REFERENCE_NAME KIND TARGET  # optional comment

KIND is one of
  time    benchmark time / reference time, must be <= TARGET
  speed   reference time / benchmark time, must be >= TARGET
  growth  per-unit time of the benchmark / per-unit time of the reference, must be
          <= TARGET; the unit counts are the numbers after the last '/' of each name
  equal   two counters, written BENCHMARK:COUNTER, must be equal (TARGET is `-`)
  extra   per-unit time of the benchmark minus per-unit time of the reference, in us,
          must be <= TARGET (unit counts as for growth)
TARGET `-` shows the figure for the record, with no target.

Times are the medians of the repetitions when the results hold them (scripts/bench
runs with repetitions), else the mean of the runs. Usage:

    bench_ratios.py RESULTS_FOLDER [--markdown FILE] [--pairs FOLDER]
"""
import argparse
import datetime
import json
import os
import pathlib
import re
import statistics
import sys

UNIT_NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
KINDS = ("time", "speed", "growth", "equal", "extra")


class PairError(Exception):
    pass


def read_pairs(folder):
    """Every pair of every *.pairs file in folder, in file then line order."""
    pairs = []
    for f in sorted(pathlib.Path(folder).glob("*.pairs")):
        for number, line in enumerate(f.read_text().splitlines(), 1):
            text = line.split("#", 1)[0].strip()
            if not text:
                continue
            fields = text.split()
            where = f"{f.name}:{number}"
            if len(fields) != 4:
                raise PairError(f"{where}: expected 4 fields, found {len(fields)}: {line!r}")
            name, ref, kind, target = fields
            if kind not in KINDS:
                raise PairError(f"{where}: unknown kind {kind!r} (one of {', '.join(KINDS)})")
            if target == "-":
                goal = None
            else:
                try:
                    goal = float(target)
                except ValueError:
                    raise PairError(f"{where}: target {target!r} is not a number or '-'")
                if kind == "equal":
                    raise PairError(f"{where}: an 'equal' pair takes '-' as its target")
            if kind in ("growth", "extra") and (unit_count(name) is None or
                                                unit_count(ref) is None):
                raise PairError(f"{where}: a {kind} pair needs '/N' at the end of both names")
            if kind == "equal" and (":" not in name or ":" not in ref):
                raise PairError(f"{where}: an 'equal' pair names BENCHMARK:COUNTER twice")
            pairs.append((name, ref, kind, goal, where))
    return pairs


def unit_count(name):
    m = re.search(r"/(\d+)(?:/manual_time)?$", name)
    return int(m.group(1)) if m else None


def read_results(folder):
    """Times in ns and counters by benchmark name, from every *.json in folder."""
    runs, medians, counters = {}, {}, {}
    for f in sorted(pathlib.Path(folder).glob("*.json")):
        try:
            data = json.loads(f.read_text())
        except json.JSONDecodeError:
            print(f"warning: {f} is not readable JSON, skipped", file=sys.stderr)
            continue
        for b in data.get("benchmarks", []):
            if b.get("error_occurred"):
                print(f"warning: {b['name']}: {b.get('error_message', 'error')}", file=sys.stderr)
                continue
            ns = b["real_time"] * UNIT_NS.get(b.get("time_unit", "ns"), 1.0)
            base = b.get("run_name", b["name"])
            if b.get("run_type") == "aggregate":
                if b.get("aggregate_name") != "median":
                    continue
                medians[base] = ns
            else:
                runs.setdefault(base, []).append(ns)
            for k, v in b.items():
                if k not in ("name", "run_name", "run_type", "family_index",
                             "per_family_instance_index", "repetitions", "repetition_index",
                             "threads", "iterations", "real_time", "cpu_time", "time_unit",
                             "aggregate_name", "aggregate_unit", "bytes_per_second",
                             "items_per_second", "label") and isinstance(v, (int, float)):
                    counters[f"{base}:{k}"] = v
    times = {name: statistics.median(v) for name, v in runs.items()}
    times.update(medians)
    return times, counters


def fmt_time(ns):
    for unit, scale in (("s", 1e9), ("ms", 1e6), ("us", 1e3)):
        if ns >= scale:
            return f"{ns / scale:.3g} {unit}"
    return f"{ns:.3g} ns"


def evaluate(pairs, times, counters):
    """Rows (figure, reference, ratio, target, verdict) and the (met, targets) counts."""
    rows, met, targets = [], 0, 0
    for name, ref, kind, goal, where in pairs:
        if kind == "equal":
            targets += 1
            if name not in counters or ref not in counters:
                rows.append((name, ref, "not run", "equal", "MISSED"))
                continue
            a, b = counters[name], counters[ref]
            ok = a == b
            met += ok
            rows.append((name, ref, f"{a:g} vs {b:g}", "equal", "ok" if ok else "MISSED"))
            continue
        if goal is not None:
            targets += 1
        target = "-" if goal is None else (f">= {goal:g}x" if kind == "speed" else f"<= {goal:g}x")
        if kind == "extra" and goal is not None:
            target = f"<= +{goal:g} us"
        if name not in times or ref not in times:
            missing = ", ".join(n for n in (name, ref) if n not in times)
            rows.append((name, ref, f"not run ({missing})", target,
                         "-" if goal is None else "MISSED"))
            continue
        t, r = times[name], times[ref]
        if kind == "time":
            ratio = t / r
        elif kind == "speed":
            ratio = r / t
        elif kind == "extra":
            ratio = (t / unit_count(name) - r / unit_count(ref)) / 1e3
        else:
            ratio = (t / unit_count(name)) / (r / unit_count(ref))
        figure = f"{ratio:.2f}x ({fmt_time(t)} / {fmt_time(r)})"
        if kind == "extra":
            figure = (f"{ratio:+.3g} us per unit ({fmt_time(t / unit_count(name))} / "
                      f"{fmt_time(r / unit_count(ref))})")
        if kind == "speed":
            figure = f"{ratio:.2f}x faster ({fmt_time(t)} / {fmt_time(r)})"
        elif kind == "growth":
            figure = f"{ratio:.2f}x per unit ({fmt_time(t)} / {fmt_time(r)})"
        if goal is None:
            verdict = "-"
        else:
            ok = ratio >= goal if kind == "speed" else ratio <= goal
            met += ok
            verdict = "ok" if ok else "MISSED"
        rows.append((name, ref, figure, target, verdict))
    return rows, met, targets


HEADER = ("figure", "reference", "ratio", "target", "")


def text_table(rows):
    widths = [max(len(str(r[i])) for r in [HEADER] + rows) for i in range(len(HEADER))]
    lines = []
    for r in [HEADER] + rows:
        lines.append("  ".join(str(c).ljust(w) for c, w in zip(r, widths)).rstrip())
    lines.insert(1, "  ".join("-" * w for w in widths))
    return "\n".join(lines)


def markdown(rows, met, targets, note):
    out = ["# Benchmarks", ""]
    out.append(f"Measured {datetime.datetime.now(datetime.timezone.utc):%Y-%m-%d %H:%M} UTC "
               f"on {len(os.sched_getaffinity(0))} cores (nproc), by `scripts/bench`. {note}")
    out.append("")
    out.append("| figure | reference | ratio | target | |")
    out.append("|---|---|---|---|---|")
    for r in rows:
        out.append("| " + " | ".join(f"`{c}`" if i < 2 else str(c) for i, c in enumerate(r)) + " |")
    out.append("")
    out.append(f"{met} of {targets} targets met")
    out.append("")
    return "\n".join(out)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("results", nargs="?", default="build/release/bench-results")
    parser.add_argument("--pairs", default=str(pathlib.Path(__file__).parent.parent / "bench"))
    parser.add_argument("--markdown", help="also write the table to this Markdown file")
    parser.add_argument("--note", default="", help="a sentence for the Markdown file")
    args = parser.parse_args(argv)
    try:
        pairs = read_pairs(args.pairs)
    except PairError as e:
        print(f"bench_ratios: {e}", file=sys.stderr)
        return 2
    times, counters = read_results(args.results)
    rows, met, targets = evaluate(pairs, times, counters)
    print(text_table(rows))
    print(f"{met} of {targets} targets met")
    if args.markdown:
        pathlib.Path(args.markdown).parent.mkdir(parents=True, exist_ok=True)
        pathlib.Path(args.markdown).write_text(markdown(rows, met, targets, args.note))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
