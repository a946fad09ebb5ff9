#!/usr/bin/env python3
"""Reads a plan log (VEXLAN256_PLAN_LOG: one JSON line per statement the embedded engine
prepared, with its EXPLAIN QUERY PLAN rows) and fails on every statement that reads the
whole of a table that grows with the membership: a plan row SCAN of such a table (or of
its alias), through an index or not, or a SEARCH of one that names no index (a max() of
the key walked backwards). Statements that read a whole table on purpose (an export, a
count the caller asked for) are not the library's or the site's, so none is allowed.
Usage: check.py PLAN-LOG"""
import json
import re
import sys

GROWING = {"individual", "organisation", "member", "contact", "location", "individual_loc",
           "organisation_loc", "contact_loc", "telephone", "email", "report_page_instance",
           "report_page_instance_parameter", "ind_programme", "ind_period", "ind_cpd"}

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
        if kind == "SCAN" or "USING" not in rest:
            bad.append((names[m.group(2).lower()], row, sql))
for table, row, sql in sorted(bad):
    print("%s: %s\n    %s" % (table, row, sql[:400]))
print("%d statements checked, %d read a whole table that grows with the membership"
      % (len(plans), len(bad)))
sys.exit(1 if bad else 0)
