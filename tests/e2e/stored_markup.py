import html
import re
import sys
import urllib.parse

from engine_db import connect
from site_client import Site

port, db = int(sys.argv[1]), sys.argv[2]
# Markup that breaks out of an element, of a double-quoted attribute and of a merge
# field's option; it shows as text only when encoded.
MARK = '"><q-x>'
RAW = re.compile(r'"><q-x>|<q-x>')
# Columns whose text the site runs or obeys rather than shows: statements, switches and
# the render pages' names (a link to another path is still encoded, but goes nowhere).
KEEP = {("web_mailmerge", "merge_sql"), ("web_config", "setting"), ("web_config", "global_config"),
        ("report", "asp_file_name_new")}

con = connect(db)
columns = 0
for (table,) in con.execute("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' AND name NOT LIKE 'vx_%'"):
    for _, col, ctype, *_ in con.execute(f'PRAGMA table_info("{table}")'):
        m = re.search(r"char\((\d+)\)|text", ctype, re.I)
        if not m or (table, col) in KEEP:
            continue
        size = int(m.group(1)) if m.group(1) else 4000
        if size < len(MARK) + 1:
            continue
        # Every stored text keeps its start (so keys and names still tell rows apart) and
        # ends with the marker, within its column's size.
        con.execute(f'UPDATE "{table}" SET "{col}" = substr("{col}", 1, ?) || ? WHERE "{col}" IS NOT NULL',
                    (size - len(MARK), MARK))
        columns += 1
con.commit()
print(f"marker in {columns} text columns")

site = Site(port)
seen, queue, failures, pages = set(), ["/", "/labels", "/reports", "/mailmerge", "/statements"], [], 0
emails = [r[0] for r in con.execute("SELECT email_ref FROM email")]
queue += [f"/mailmerge?group={g}&email={e}" for g in (1, 2, 7) for e in emails]
queue += [f"/quick?person={r}" for (r,) in con.execute("SELECT individual_ref FROM individual")]
queue += [f"/contact/new?org={r}" for (r,) in con.execute("SELECT organisation_ref FROM organisation")]
while queue and pages < 400:
    path = queue.pop(0)
    if path in seen:
        continue
    seen.add(path)
    status, headers, body = site.get(path)
    if not headers.get("content-type", "").startswith("text/html"):
        continue
    pages += 1
    if status != 200 or 'id="failure"' in body:
        print(f"note: {path} answered {status}: {re.sub(r'<[^>]+>', ' ', body)[-300:]!r}")
    for m in RAW.finditer(body):
        failures.append(f"{path} ({status}): ...{body[max(0, m.start() - 80):m.end() + 20]!r}")
        break
    for href in re.findall(r'href="([^"]*)"', body):
        href = html.unescape(href)
        if href.startswith("/") and not href.startswith("//") and not href.startswith("/statement.docx"):
            queue.append(href)
# Every kind of page was reached: people, addresses, organisations, reports, render links.
kinds = {re.sub(r"\?.*", "", p) for p in seen}
for kind in ["/person", "/address", "/quick", "/organisation", "/report", "/report/instance", "/contact/new"]:
    if kind not in kinds:
        failures.append(f"no page {kind} reached")
for render in ["/render_report.asp", "/render_events.asp", "/render_renewals.asp"]:
    if render not in kinds:
        failures.append(f"no link to {render} reached")
print(f"{pages} pages loaded: {sorted(kinds)}")
for f in failures:
    print("FAIL -", f)
sys.exit(1 if failures else 0)
