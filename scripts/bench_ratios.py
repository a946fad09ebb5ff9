#!/usr/bin/env python3
"""Prints the ratio of each benchmark to its reference, and whether it meets its target.

Pairs are (benchmark, reference, kind, target): kind "time" means benchmark time /
reference time must be at most the target; "speed" means reference time / benchmark
time (the benchmark's share of the reference's speed) must be at least the target.
"""
import json
import pathlib
import sys

PAIRS = [
    ("BM_HtmlEncode", "BM_PlainCopy", "time", 6.0),
    ("BM_HtmlEncodePlain", "BM_PlainCopy", "time", None),
    ("BM_Md5Library", "BM_Md5OpenSSL", "speed", 0.8),
    ("BM_LookupValuePooled", "BM_Sqlite3Prepared", "time", 3.0),
    ("BM_LookupValueUnpooled", "BM_Sqlite3Prepared", "time", None),
    ("BM_AmendUpdateInPlace", "BM_AmendUpdateInPlaceDirect", "time", 3.0),
    ("BM_AmendReplace", "BM_AmendReplaceDirect", "time", 3.0),
    # /0: the fragment as the library returns it; /1: also turned into UTF-8 for a page.
    ("BM_BuildAddress/0", "BM_BuildAddressMustache", "speed", 2.0),
    ("BM_BuildAddress/1", "BM_BuildAddressMustache", "speed", 2.0),
    ("BM_BuildUser/0", "BM_BuildUserMustache", "speed", 2.0),
    ("BM_BuildUser/1", "BM_BuildUserMustache", "speed", 2.0),
]


def main(folder):
    times = {}
    for f in pathlib.Path(folder).glob("*.json"):
        try:
            data = json.loads(f.read_text())
        except json.JSONDecodeError:
            continue
        for b in data.get("benchmarks", []):
            times[b["name"]] = b["real_time"]
    for name, ref, kind, target in PAIRS:
        if name not in times or ref not in times:
            continue
        t, r = times[name], times[ref]
        if kind == "time":
            ratio = t / r
            verdict = "" if target is None else ("ok" if ratio <= target else "MISSED")
            goal = "" if target is None else f"(target <= {target}x)"
            print(f"{name:28} {ratio:8.2f}x the time of {ref:28} {goal} {verdict}")
        else:
            ratio = r / t
            verdict = "ok" if ratio >= target else "MISSED"
            print(f"{name:28} {ratio:8.2f}x the speed of {ref:27} (target >= {target}x) {verdict}")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "build/release/bench-results")
