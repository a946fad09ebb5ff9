#!/usr/bin/env python3
"""Reads a plan log (VEXLAN256_PLAN_LOG: one JSON line per statement the embedded engine
prepared, with its EXPLAIN QUERY PLAN rows) and fails on every statement that reads the
whole of a table that grows with the membership: a plan row SCAN of such a table (or of
its alias), through an index or not. A scan in the order of an index that the statement
stops with LIMIT (TOP) and no sort of its own reads only the rows it shows, and passes.
The tests' own statements that read whole tables (counts and fixtures) are listed in
allowed.txt.
Usage: check.py PLAN-LOG"""
import json
import re
import sys

GROWING = {"individual", "organisation", "member", "contact", "location", "individual_loc",
           "organisation_loc", "contact_loc", "telephone", "email", "report_page_instance",
           "report_page_instance_parameter", "report_parameter", "ind_programme", "ind_period", "ind_cpd"}

here = __file__.rsplit("/", 1)[0]
allowed = [re.compile(line.strip()) for line in open(here + "/allowed.txt", encoding="utf-8")
           if line.strip() and not line.startswith("#")]
plans = {}
for line in open(sys.argv[1], encoding="utf-8"):
    entry = json.loads(line)
    plans[entry["sql"]] = entry["plan"]


def aliases(sql):
    """Names under which each growing table appears in the statement."""
    names = {}
    for m in re.finditer(r'(?i)\b(?:from|join|update|into)\s+"?(\w+)"?(?:\s+(?:as\s+)?"?(\w+)"?)?',
                         sql):
        table = m.group(1).lower()
        if table in GROWING:
            names[table] = table
            alias = m.group(2)
            if alias and alias.lower() not in ("on", "where", "join", "left", "inner", "set",
                                                "group", "order", "values", "select", "as"):
                names[alias.lower()] = table
    # A list of tables after FROM: "FROM a x, b y".
    for m in re.finditer(r'(?i),\s*"?(\w+)"?\s+(?:as\s+)?"?(\w+)"?', sql):
        if m.group(1).lower() in GROWING:
            names[m.group(2).lower()] = m.group(1).lower()
            names[m.group(1).lower()] = m.group(1).lower()
    return names


bad = []
for sql, plan in plans.items():
    names = aliases(sql)
    for row in plan:
        m = re.match(r'(SCAN|SEARCH) (\w+)(.*)', row)
        if not m or m.group(2).lower() not in names:
            continue
        kind, rest = m.group(1), m.group(3)
        bounded = (re.search(r'(?i)\bLIMIT\b', sql) and "USING" in rest and
                   not any("TEMP B-TREE" in r for r in plan))
        if kind == "SCAN" and not bounded and not any(a.search(sql) for a in allowed):
            bad.append((names[m.group(2).lower()], row, sql))
for table, row, sql in sorted(bad):
    print("%s: %s\n    %s" % (table, row, sql[:400]))
print("%d statements checked, %d read a whole table that grows with the membership"
      % (len(plans), len(bad)))
sys.exit(1 if bad else 0)
