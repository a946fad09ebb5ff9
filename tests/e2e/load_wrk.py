#!/usr/bin/env python3
"""The sample site under a real load tool (wrk, keep-alive): each case for SECONDS seconds
at 1, 8 and 32 connections, the read pages (index, person, address form) and the address
save post apart. Prints requests per second and the 50th and 99th percentile latency of
each case, and the server's resident memory idle (after one request of each page) and at
its peak; fails on any request that failed or was answered with an error. Each read page
at 8 and 32 connections is also answered by PAGES (vexlan256-pages: the same pages in as
many threads, without the network) for the same time, the reference of the served
figure. With VEXLAN256_LOAD_MARKDOWN=FILE the figures and the load targets are also
appended to FILE as a section of its own.
Usage: load_wrk.py PORT DB SERVER-PID PAGES"""
import atexit
import os
import re
import shutil
import subprocess
import sys
import tempfile
import urllib.parse
import urllib.request

from engine_db import connect

port, db, server, pages = int(sys.argv[1]), sys.argv[2], int(sys.argv[3]), sys.argv[4]
seconds = max(1, int(float(os.environ.get("VEXLAN256_LOAD_SECONDS", "3")) // 3))
site = "http://127.0.0.1:%d" % port


def memory(field):
    with open("/proc/%d/status" % server) as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])  # kB
    return 0


with connect(db) as c:
    person = c.execute(
        "SELECT i.individual_ref FROM individual i JOIN individual_loc l ON l.individual_ref = "
        "i.individual_ref AND l.main_location = 'Y' AND l.valid_to IS NULL JOIN lookup t ON "
        "t.lookup_ref = l.type AND t.lookup_code = 'HOME' ORDER BY i.individual_ref DESC"
    ).fetchone()[0]

# The address form's fields as the browser would post them back, less the second address
# line, which each save changes.
# A site that guards its forms gets what a browser on its own pages sends: the session
# cookie, the form's token (a hidden field, or the page's csrf-token meta) and Origin.
answer = urllib.request.urlopen("%s/address?person=%d" % (site, person))
html = answer.read().decode()
cookie = (answer.headers.get("Set-Cookie") or "").split(";", 1)[0]
fields = {}
for tag in re.findall(r"<input[^>]*>", html):
    name = re.search(r'\bname="([^"]*)"', tag)
    if not name or 'type="submit"' in tag or 'type="radio"' in tag or name.group(1) == "Add2":
        continue
    value = re.search(r'\bvalue="([^"]*)"', tag)
    fields[name.group(1)] = (value.group(1).replace("&amp;", "&").replace("&quot;", '"')
                             if value else "")
for select in ("LocType", "Cref"):
    m = re.search(r'<select[^>]*name="%s"[^>]*>(.*?)</select>' % select, html, re.S)
    if m:
        chosen = re.search(r'<option value="(\d+)"[^>]*selected', m.group(1))
        if chosen:
            fields[select] = chosen.group(1)
token = re.search(r'<meta name="csrf-token" content="([^"]*)"', html)
if token and "csrf_token" not in fields:
    fields["csrf_token"] = token.group(1)
body = urllib.parse.urlencode(fields)

work = tempfile.mkdtemp()
atexit.register(shutil.rmtree, work, True)
save_script = os.path.join(work, "save.lua")
with open(save_script, "w") as f:
    f.write('local n = 0\n'
            'wrk.method = "POST"\n'
            'wrk.headers["Content-Type"] = "application/x-www-form-urlencoded"\n'
            'wrk.headers["Origin"] = "%s"\n'
            '%s'
            'request = function()\n'
            '  n = n + 1\n'
            '  return wrk.format(nil, "/address/save", nil, "%s&Add2=Save+" .. n)\n'
            'end\n' % (site, ('wrk.headers["Cookie"] = "%s"\n' % cookie) if cookie else "",
                        body.replace('"', '\\"')))


def unit(text):
    value, scale = re.match(r"([\d.]+)(us|ms|s)", text).groups()
    return float(value) * {"us": 0.001, "ms": 1.0, "s": 1000.0}[scale]


for path in ("/", "/person?person=%d" % person, "/address?person=%d" % person):
    urllib.request.urlopen(site + path).read()
idle = memory("VmRSS")
figures = {}
unserved = {}  # (case, threads): requests/s of the pages without the network
cases = [("GET /", "/", None), ("GET /person", "/person?person=%d" % person, None),
         ("GET /address", "/address?person=%d" % person, None),
         ("POST /address/save", "/address/save", save_script)]
problems = []
print("load (wrk, %d s a case): case, connections, requests/s, p50, p99" % seconds)
for name, path, script in cases:
    for connections in (1, 8, 32):
        args = ["wrk", "-t", str(min(connections, 4)), "-c", str(connections), "-d",
                "%ds" % seconds, "--latency", "--timeout", "10s"]
        if script:
            args += ["-s", script]
        out = subprocess.run(args + [site + path], capture_output=True, text=True).stdout
        rps = re.search(r"Requests/sec:\s+([\d.]+)", out)
        p50 = re.search(r"\s50%\s+(\S+)", out)
        p99 = re.search(r"\s99%\s+(\S+)", out)
        if not (rps and p50 and p99):
            problems.append("%s at %d: no figures from wrk:\n%s" % (name, connections, out))
            continue
        figures[(name, connections)] = (float(rps.group(1)), unit(p50.group(1)),
                                        unit(p99.group(1)))
        print("  %-20s %3d  %9.0f  %8.2f ms  %8.2f ms" % ((name, connections) +
                                                        figures[(name, connections)]))
        errors = re.search(r"Socket errors: (.*)", out)
        non2xx = re.search(r"Non-2xx or 3xx responses: (\d+)", out)
        if errors:
            problems.append("%s at %d: %s" % (name, connections, errors.group(1)))
        if non2xx:
            problems.append("%s at %d: %s answers were errors" % (name, connections,
                                                                non2xx.group(1)))
        if not script and connections > 1:
            run = subprocess.run([pages, "--db", db, "--seconds", str(seconds), "--threads",
                                  str(connections), path], capture_output=True, text=True)
            line = run.stdout.split()
            if run.returncode != 0 or len(line) != 3:
                problems.append("%s at %d without the network: %s" % (name, connections,
                                                                      run.stderr.strip()))
                continue
            unserved[(name, connections)] = float(line[2])
            print("  %-20s %3d  %9.0f  without the network (%.2fx served)" % (
                name, connections, unserved[(name, connections)],
                figures[(name, connections)][0] / unserved[(name, connections)]))
peak = memory("VmHWM")
print("load: server memory %d kB idle, %d kB at its peak (%.2fx)" % (idle, peak, peak / idle))
# The served pages against the same pages without the network: the lowest ratio counts.
lowest = min(((figures[k][0] / unserved[k], k) for k in unserved if k in figures),
             default=None)
if lowest:
    print("load: GET requests/s served / without the network at 8 and 32: lowest %.2fx (%s at %d)"
          % (lowest[0], lowest[1][0], lowest[1][1]))

markdown = os.environ.get("VEXLAN256_LOAD_MARKDOWN")
if markdown and not problems:
    with connect(db) as c:
        members = c.execute("SELECT count(*) FROM member").fetchone()[0]
    lines = ["", "## The site under load", "",
             "`tests/e2e/load.sh` on %d members: `wrk` with keep-alive on loopback, %d s a case, "
             "the server and `wrk` on the same machine." % (members, seconds), "",
             "| case | connections | requests/s | p50 | p99 |", "|---|---|---|---|---|"]
    for (name, connections), (rps, p50, p99) in figures.items():
        lines.append("| `%s` | %d | %.0f | %.2f ms | %.2f ms |" % (name, connections, rps, p50, p99))
    save = "POST /address/save"
    targets = [("save p99 at 8 connections", "save p50 at 1 connection",
                figures[(save, 8)][2], figures[(save, 1)][1], 10, "ms"),
               ("peak memory under load", "idle memory", peak, idle, 3, "kB")]
    met = 0
    lines += ["", "| figure | reference | ratio | target | |", "|---|---|---|---|---|"]
    for what, ref, a, b, goal, u in targets:
        ok = a / b <= goal
        met += ok
        shown = "%.1f" if u == "ms" else "%.0f"
        lines.append("| %s | %s | %.2fx (%s %s / %s %s) | <= %gx | %s |" % (
            what, ref, a / b, shown % a, u, shown % b, u, goal, "ok" if ok else "MISSED"))
    ratio, (case, at) = lowest
    met += ratio >= 0.5
    lines.append("| GET requests/s at 8 and 32 connections (the lowest: `%s` at %d) | the same "
                 "pages in as many threads without the network | %.2fx (%.0f / %.0f) | >= 0.5x "
                 "| %s |" % (case, at, ratio, figures[(case, at)][0], unserved[(case, at)],
                             "ok" if ratio >= 0.5 else "MISSED"))
    lines += ["", "%d of %d load targets met" % (met, len(targets) + 1), "",
              "The pages without the network (`vexlan256-pages`): the site's own request "
              "processing in as many threads as connections, each request (the one `wrk` sends) "
              "read from memory and answered into memory, for the same time as the case.", "",
              "| case | connections | served requests/s | without the network | ratio |",
              "|---|---|---|---|---|"]
    for (case, at), rps in unserved.items():
        lines.append("| `%s` | %d | %.0f | %.0f | %.2fx |" % (case, at, figures[(case, at)][0], rps,
                                                         figures[(case, at)][0] / rps))
    lines.append("")
    with open(markdown, "a") as f:
        f.write("\n".join(lines))
if problems:
    print("load: " + "\n  ".join(problems))
    sys.exit(1)
