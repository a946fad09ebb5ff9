#!/usr/bin/env python3
"""A bounded loopback load test of the address save road: CLIENTS clients, each with a
person of its own, repeat for SECONDS seconds: open the address form, post a change.
Half the people have home addresses (changed in place), half work addresses (replaced
by a new address each time). Prints requests per second and the 99th percentile, then
checks that every request was answered and that the database is consistent."""
import http.client
import os
import re
import subprocess
import sys
import threading
import time
import urllib.parse

from engine_db import connect

port, db, cmd = int(sys.argv[1]), sys.argv[2], sys.argv[3]
clients = int(os.environ.get("VEXLAN256_LOAD_CLIENTS", "8"))
seconds = float(os.environ.get("VEXLAN256_LOAD_SECONDS", "3"))


def lookup(code):
    with connect(db) as c:
        return c.execute("SELECT lookup_ref FROM lookup WHERE lookup_code = ?", (code,)).fetchone()[0]


# One person per client, with a main address, made through the library.
home, work, uk = lookup("HOME"), lookup("WORK"), lookup("UK")
ops = ['{"new": "vexlan256.address", "as": "a"}',
       '{"call": "a.Connection", "args": ["Driver=SQLite;Database=%s"]}' % db]
for i in range(clients):
    ops.append('{"call": "a.AddIndividual", "args": {"Title": "Mx", "Forenames": "Load", '
               '"Surname": "Client%d"}}' % i)
subprocess.run([cmd, "run", "-"], input="\n".join(ops) + "\n", text=True, check=True,
               capture_output=True)
with connect(db) as c:
    people = [r[0] for r in c.execute(
        "SELECT individual_ref FROM individual WHERE forenames = 'Load' ORDER BY individual_ref")]
ops = ops[:2]
for i, p in enumerate(people):
    ops.append('{"call": "a.InsertIndividualAddress", "args": {"individualRef": %d, '
               '"Address1": "%d Load Street", "Town": "Leeds", "Postcode": "LS1 1AA", '
               '"CountryRef": %d, "AddressType": %d, "Main": "Y", "EditLink": 1}}'
               % (p, i + 1, uk, home if i % 2 == 0 else work))
out = subprocess.run([cmd, "run", "-"], input="\n".join(ops) + "\n", text=True, check=True,
                     capture_output=True).stdout
assert '"error"' not in out, out

latencies, failures, lock = [], [], threading.Lock()
deadline = time.monotonic() + seconds
field = re.compile(r'<(?:input|textarea|select)[^>]*\bname="([^"]+)"[^>]*>')


def form_values(html):
    values = {}
    for m in re.finditer(r'<input[^>]*>', html):
        tag = m.group(0)
        name = re.search(r'\bname="([^"]*)"', tag)
        if not name or 'type="submit"' in tag or 'type="radio"' in tag:
            continue
        value = re.search(r'\bvalue="([^"]*)"', tag)
        values[name.group(1)] = value.group(1).replace("&amp;", "&").replace("&quot;", '"') if value else ""
    sel = re.search(r'<select[^>]*name="LocType"[^>]*>(.*?)</select>', html, re.S)
    if sel:
        chosen = re.search(r'<option value="(\d+)"[^>]*selected', sel.group(1))
        values["LocType"] = chosen.group(1) if chosen else ""
    sel = re.search(r'<select[^>]*name="Cref"[^>]*>(.*?)</select>', html, re.S)
    if sel:
        chosen = re.search(r'<option value="(\d+)"[^>]*selected', sel.group(1))
        values["Cref"] = chosen.group(1) if chosen else str(uk)
    return values


def client(n, person):
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
    i = 0
    # The session cookie the form's token belongs to, as a browser keeps it.
    session = {}
    while time.monotonic() < deadline:
        i += 1
        try:
            t0 = time.monotonic()
            conn.request("GET", "/address?person=%d" % person, headers=session)
            r = conn.getresponse()
            html = r.read().decode()
            if r.getheader("Set-Cookie"):
                session = {"Cookie": r.getheader("Set-Cookie").split(";", 1)[0]}
            t1 = time.monotonic()
            if r.status != 200:
                raise RuntimeError("form: %d" % r.status)
            values = form_values(html)
            values["Add2"] = "Round %d of client %d" % (i, n)
            body = urllib.parse.urlencode(values)
            conn.request("POST", "/address/save", body,
                         {"Content-Type": "application/x-www-form-urlencoded",
                          "Origin": "http://127.0.0.1:%d" % port, **session})
            r = conn.getresponse()
            page = r.read().decode()
            t2 = time.monotonic()
            if r.status != 303:
                raise RuntimeError("save: %d %s" % (r.status, re.sub(r"<[^>]+>", " ", page)[-300:]))
            with lock:
                latencies.extend([t1 - t0, t2 - t1])
        except Exception as e:  # every failure is counted, the run goes on
            with lock:
                failures.append("client %d: %s" % (n, e))
            conn.close()
            conn = http.client.HTTPConnection("127.0.0.1", port, timeout=30)


start = time.monotonic()
threads = [threading.Thread(target=client, args=(n, p)) for n, p in enumerate(people)]
for t in threads:
    t.start()
for t in threads:
    t.join()
elapsed = time.monotonic() - start
latencies.sort()
p99 = latencies[min(len(latencies) - 1, int(len(latencies) * 0.99))] if latencies else 0
print("load: %d clients, %.1f s, %d requests, %.0f requests/s, p99 %.1f ms, %d failed"
      % (clients, elapsed, len(latencies), len(latencies) / elapsed, p99 * 1000, len(failures)))
for f in failures[:5]:
    print("  " + f)

with connect(db) as c:
    mains = c.execute(
        "SELECT individual_ref, count(*) FROM individual_loc WHERE main_location = 'Y' AND "
        "valid_to IS NULL GROUP BY individual_ref HAVING count(*) > 1").fetchall()
    zero = c.execute("SELECT count(*) FROM individual_loc WHERE location_ref IS NULL OR "
                     "location_ref = 0 OR location_ref NOT IN (SELECT location_ref FROM location)"
                     ).fetchone()[0]
    lost = c.execute("SELECT count(*) FROM individual i WHERE i.forenames = 'Load' AND NOT EXISTS "
                     "(SELECT 1 FROM individual_loc l WHERE l.individual_ref = i.individual_ref AND "
                     "l.main_location = 'Y' AND l.valid_to IS NULL)").fetchone()[0]
problems = []
if failures:
    problems.append("%d requests failed" % len(failures))
if not latencies:
    problems.append("no request was answered")
if mains:
    problems.append("owners with more than one main address: %s" % mains)
if zero:
    problems.append("%d links to no location" % zero)
if lost:
    problems.append("%d load people lost their main address" % lost)
if problems:
    print("load: " + "; ".join(problems))
    sys.exit(1)
print("load: database consistent")
