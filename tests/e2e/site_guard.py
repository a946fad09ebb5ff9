import hashlib
import html
import re
import select
import socket
import sys
import threading
import time

from engine_db import connect
from site_client import Site, message

port, db, log = int(sys.argv[1]), sys.argv[2], sys.argv[3]
failures = []


def check(name, ok, detail=""):
    print(("ok - " if ok else "FAIL - ") + name + ("" if ok else f": {detail}"))
    if not ok:
        failures.append(name)


def snapshot():
    con = connect(db)
    digest = hashlib.sha256("\n".join(con.iterdump()).encode()).hexdigest()
    con.close()
    return digest


site = Site(port)
origin = site.origin


def has_headers(headers):
    csp = headers.get("content-security-policy", "")
    return (headers.get("x-frame-options") == "DENY" and headers.get("x-content-type-options") == "nosniff"
            and headers.get("referrer-policy") == "same-origin" and "frame-ancestors 'none'" in csp
            and "object-src 'none'" in csp or "default-src 'none'" in csp)


# ---- headers on every kind of answer ----
for path in ["/", "/person?person=1", "/address?person=1", "/labels", "/reports", "/report?report=1",
             "/mailmerge", "/statements", "/site.css", "/common/paf.js", "/custom/padlock.gif", "/nosuch",
             "/report?report=x", "/render_report.asp?ParamCount=0", "/statement.docx?programme=1"]:
    status, headers, _ = site.get(path)
    check(f"headers on GET {path} ({status})", has_headers(headers), headers)

# Files that are not pages run nothing at all.
for path in ["/site.css", "/common/paf.js", "/custom/padlock.gif"]:
    _, headers, _ = site.get(path)
    check(f"{path} has default-src 'none'", headers.get("content-security-policy", "").startswith("default-src 'none'"),
          headers.get("content-security-policy"))
# The session cookie comes with the first page, out of scripts' reach, never sent cross-site.
_, headers, page = Site(port).get("/")
cookie_header = headers.get("set-cookie", "")
check("the first page sets the session cookie HttpOnly and SameSite=Strict",
      cookie_header.startswith("vexlan256_session=") and "HttpOnly" in cookie_header
      and "SameSite=Strict" in cookie_header, cookie_header)
check("the page names its token for scripts", '<meta name="csrf-token" content="' in page)

# ---- every POST route: refused without the session's token or from another origin ----
# Fields that would change something on each route.
ROUTES = {
    "/address/save": {"SysRef": "1", "LocRef": "1", "LocType": "6", "Cref": "1", "Add1": "CSRF", "Town": "x",
                      "PostCode": "LS1 1AA"},
    "/person/save": {"person": "2", "Honours": "CSRF"},
    "/person/telephone/main": {"person": "2", "main_ref": "1"},
    "/person/telephone": {"person": "2", "TelNo": "0113 496 0000", "TelType": "1"},
    "/quick/save": {"person": "2", "surname": "CSRF"},
    "/person/create": {"Title": "Mr", "Forenames": "Csrf", "Surname": "Csrf"},
    "/organisation/save": {"org": "1", "Name": "CSRF"},
    "/organisation/create": {"Name": "CSRF Ltd"},
    "/contact/create": {"org": "1", "Title": "Mr", "Forenames": "Csrf", "Surname": "Csrf"},
    "/labels": {"on": "1"},
    "/report/create": {"report": "1", "name": "CSRF"},
    "/report/instance": {"report": "4", "page": "5", "p1": "CSRF"},
}
other = Site(port)
other.get("/")  # a second session: its token must not do for the first
site.get("/")
CASES = [
    # name, (token, headers) to send
    ("no token", dict(token=False)),
    ("a wrong token", dict(extra=[("csrf_token", "0" * 64)], token=False)),
    ("another session's token", dict(extra=[("csrf_token", other.token)], token=False)),
    ("the token, from another site", dict(origin=False, headers={"Origin": "http://evil.example"})),
    ("the token, Origin null", dict(origin=False, headers={"Origin": "null"})),
    ("the token, no Origin, another site's Referer",
     dict(origin=False, headers={"Referer": "http://evil.example/form.html"})),
    ("the token, no Origin, a Referer that only starts like this site",
     dict(origin=False, headers={"Referer": f"{origin}.evil.example/"})),
    ("the token, neither Origin nor Referer", dict(origin=False)),
]
before = snapshot()
for route, fields in ROUTES.items():
    for name, how in CASES:
        pairs = list(fields.items()) + how.get("extra", [])
        status, headers, page = site.post(route, pairs, token=how.get("token", True), origin=how.get("origin", True),
                                          headers=how.get("headers"))
        check(f"POST {route}: {name} refused", status == 403 and "nothing was changed" in message(page)
              and has_headers(headers), f"{status} {message(page)!r}")
check("nothing changed by the refused posts", snapshot() == before)
# The issue's own attack: a value saved from another site.
status, _, _ = site.request("POST", "/report/instance", body="report=4&page=5&p1=CSRF",
                            headers={"Origin": "http://evil.example",
                                     "Content-Type": "application/x-www-form-urlencoded"})
check("curl -H 'Origin: http://evil.example' --data ... refused", status == 403, status)
# With the token and this site's Origin (or only its Referer) each route is served.
for route, fields in ROUTES.items():
    status, headers, page = site.post(route, fields)
    check(f"POST {route}: token and Origin pass", status != 403 and has_headers(headers), f"{status} {message(page)!r}")
status, _, page = site.post("/labels", {"on": "0"}, origin=False, headers={"Referer": f"{origin}/labels"})
check("POST with the token and this site's Referer passes", status == 303, f"{status} {message(page)!r}")

# Every form the pages post carries the token and goes to a route of the table.
forms = set()
for path in ["/", "/person?person=2", "/address?person=2", "/quick?person=2", "/person/new", "/organisation?org=1",
             "/organisation/new", "/contact/new?org=1", "/labels", "/report?report=1", "/report/instance?report=4&page=5"]:
    _, _, page = site.get(path)
    for tag, rest in re.findall(r'(<form[^>]*method="post"[^>]*>)(.{0,200})', page, re.S | re.I):
        action = re.search(r'action="([^"]*)"', tag).group(1)
        forms.add(action)
        check(f"form to {action} on {path} carries the token", rest.startswith('<input type="hidden" name="csrf_token"'),
              rest[:80])
    for action in re.findall(r'formaction="([^"]*)"', page):
        forms.add(action)
check("every posting form goes to a tested route", forms <= set(ROUTES), forms - set(ROUTES))

# ---- fields from the body only ----
site.get("/report/instance?report=4&page=5")
status, _, page = site.request("POST", "/report/instance?report=4&page=5&p1=FromQuery",
                               body=f"csrf_token={site.token}",
                               headers={"Origin": origin, "Content-Type": "application/x-www-form-urlencoded"})
stored = connect(db).execute("SELECT count(*) FROM report_parameter WHERE parameter_value = 'FromQuery'").fetchone()[0]
check("fields in the query string of a POST are not read", status == 400 and stored == 0, f"{status} {stored}")

# ---- no change on GET: a merge statement that writes runs read-only in a preview ----
con = connect(db)
con.execute("INSERT INTO web_mailmerge (merge_field, merge_description, merge_sql) VALUES ('[WRITES]', 'Writes', "
            "'UPDATE member SET account_name = ''written by a preview'' WHERE member_ref = [/MEM]')")
con.execute("INSERT INTO web_mailmerge_permission (web_mailmerge_ref, web_mailmerge_group_ref) "
            "SELECT max(web_mailmerge_ref), 1 FROM web_mailmerge")
con.commit()
emails = [r[0] for r in con.execute("SELECT email_ref FROM email WHERE individual_ref IS NOT NULL")]
con.close()
before = snapshot()
for e in emails:
    site.get(f"/mailmerge?group=1&email={e}&body=%5BWRITES%5D+%5BFIRSTNAME%5D")
for path in ["/", "/person?person=1", "/address?person=1", "/quick?person=1", "/organisation?org=1", "/labels",
             "/reports", "/report?report=4", "/report/instance?report=4&page=5", "/statements",
             "/statement.docx?programme=1", "/person/new", "/contact/new?org=1"]:
    site.get(path)
written = connect(db).execute(
    "SELECT count(*) FROM member WHERE account_name = 'written by a preview'").fetchone()[0]
check("a mail merge preview's writing statement changed nothing", written == 0, written)
check("no GET changed the database", snapshot() == before)
# Later writes on the same worker threads still work (the read-only connection is not kept).
status, _, page = site.post("/report/instance", {"report": "4", "page": "5", "p1": "After preview"})
check("a save after the previews still writes", status == 303, f"{status} {message(page)!r}")

# ---- statuses ----
def raw(request, timeout=8):
    s = socket.create_connection(("127.0.0.1", port), timeout=timeout)
    s.sendall(request)
    data = b""
    try:
        while True:
            chunk = s.recv(65536)
            if not chunk:
                break
            data += chunk
            if b"</html>" in data:
                break
    except socket.timeout:
        pass
    s.close()
    text = data.decode("utf-8", "replace")
    m = re.match(r"HTTP/1\.1 (\d+)", text)
    return (int(m.group(1)) if m else 0), text


cookie = site.cookie
base = (f"Host: 127.0.0.1:{port}\r\nOrigin: {origin}\r\nCookie: {cookie}\r\n"
        "Content-Type: application/x-www-form-urlencoded\r\n")
token = f"csrf_token={site.token}&on=1"
for name, request, want in [
    ("no body, no length", f"POST /labels HTTP/1.1\r\n{base}\r\n", "arrived empty"),
    ("no body, length 0", f"POST /labels HTTP/1.1\r\n{base}Content-Length: 0\r\n\r\n", "arrived empty"),
    ("chunk size not hexadecimal",
     f"POST /labels HTTP/1.1\r\n{base}Transfer-Encoding: chunked\r\n\r\nZZ\r\n{token}\r\n0\r\n\r\n",
     "did not arrive whole"),
]:
    status, text = raw(request.encode())
    check(f"POST with {name}: 400, {want}", status == 400 and want in message(text), f"{status} {message(text)!r}")
failed_pages = []
status, _, page = site.post("/report/instance", {"report": "4", "page": "999", "p1": "x"})
failed_pages.append(page)
check("a failed report save answers with an error page", 400 <= status < 600 and message(page), f"{status} {message(page)!r}")
status, _, page = site.post("/report/create", {"report": "999", "name": "x"})
failed_pages.append(page)
check("a failed page create answers with an error page", 400 <= status < 600 and message(page), f"{status} {message(page)!r}")

# A locked database: every save reports it the same way, as a busy database (503).
locker = connect(db, isolation_level=None, timeout=1)
locker.execute("BEGIN IMMEDIATE")
locker.execute("UPDATE web_config SET setting = setting")
for route, fields in [("/labels", {"on": "1"}), ("/report/instance", {"report": "4", "page": "5", "p1": "x"}),
                      ("/person/save", {"person": "2", "Honours": "x"})]:
    status, _, page = site.post(route, fields)
    failed_pages.append(page)
    check(f"POST {route} while the database is locked: 503, busy", status == 503 and "busy" in message(page),
          f"{status} {message(page)!r}")
locker.execute("ROLLBACK")
locker.close()
# The library's own error texts stay in the log.
LIBRARY_TEXTS = ["Lock request time out", "Invalid procedure call", "BOF or EOF", "error 5", "error 1222"]
check("no failure page shows the library's own error text",
      not any(t in p for p in failed_pages for t in LIBRARY_TEXTS),
      [t for p in failed_pages for t in LIBRARY_TEXTS if t in p])
logged = open(log, encoding="utf-8", errors="replace").read()
check("the log has the library's text of the failure", "Lock request time out" in logged)

# ---- slow clients ----
HEADER_DEADLINE, BODY_DEADLINE, BODY_RATE = 10, 10, 32 * 1024


def trickle(pieces, answer_wait=15):
    """Sends `pieces` one a second on a new connection, stopping as soon as the server
    answers; returns its status and the seconds from the first piece to the answer and to
    the server's close (None when it did not answer or close)."""
    s = socket.create_connection(("127.0.0.1", port), timeout=5)
    t0 = time.monotonic()
    data, answered, closed = b"", None, None
    try:
        for i, piece in enumerate(pieces):
            if i and select.select([s], [], [], 1.0)[0]:
                break
            s.sendall(piece)
        until = time.monotonic() + answer_wait
        while time.monotonic() < until and select.select([s], [], [], until - time.monotonic())[0]:
            chunk = s.recv(65536)
            if not chunk:
                closed = time.monotonic() - t0
                break
            if not data:
                answered = time.monotonic() - t0
            data += chunk
    except OSError:  # reset by the server's close
        closed = time.monotonic() - t0
    s.close()
    m = re.match(rb"HTTP/1\.1 (\d+)", data)
    return dict(status=int(m.group(1)) if m else None, answered=answered, closed=closed, data=data)


def post_head(path, length=None):
    framing = f"Content-Length: {length}" if length is not None else "Transfer-Encoding: chunked"
    return (f"POST {path} HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nOrigin: {origin}\r\nCookie: {site.cookie}\r\n"
            f"Content-Type: application/x-www-form-urlencoded\r\n{framing}\r\n\r\n").encode()


site.get("/labels")
steady_body = f"csrf_token={site.token}&on=1".encode()
steady_head = post_head("/labels", len(steady_body))


def split(data, count):
    size = -(-len(data) // count)
    return [data[i:i + size] for i in range(0, len(data), size)]


CLIENTS = {
    # 32 clients that send their headers a byte a second: answered 408 at the headers' deadline.
    **{f"header trickler {i}": [b"GET / HTTP/1.1\r\nHost: x\r\n"] + [b"X"] * 30 for i in range(32)},
    # Headers in 8 s, then the body in 5 s: each part inside its own allowance, so served.
    "steady": split(steady_head, 9) + split(steady_body, 5),
    # A body declared as 320 KB that comes a byte a second: cut 10 s and 10 s for 320 KB
    # after its headers.
    "body trickler": [post_head("/labels", 10 * BODY_RATE)] + [b"o"] * 40,
    # A chunked body declares no length: it has the whole limit's time, so it is cut only
    # when it stops for 5 s after 24 bytes.
    "chunked trickler": [post_head("/labels")] + [bytes([c]) for c in b"1\r\no\r\n" * 4],
}
results = {}


def run(name, pieces):
    results[name] = trickle(pieces)


threads = [threading.Thread(target=run, args=item, daemon=True) for item in CLIENTS.items()]
for t in threads:
    t.start()
time.sleep(0.5)
times = []
status = None
for _ in range(5):
    t0 = time.monotonic()
    try:
        status, _, _ = Site(port).get("/reports")
    except OSError:  # no answer within the client's 10 s
        status = None
    times.append(time.monotonic() - t0)
    time.sleep(0.3)
check("with 32 slow clients a normal request answers within 1 s", max(times) < 1.0 and status == 200,
      [round(t, 2) for t in times])
for t in threads:
    t.join(60)
check("the steady request (headers over 8 s, body over 5 s) is served", results["steady"]["status"] == 303,
      results["steady"])


def cut_at(r, want):
    return (r["status"] == 408 and want - 0.5 < r["answered"] < want + 1.5 and r["closed"] is not None
            and r["closed"] - r["answered"] < 1)


late = {n: r for n, r in results.items() if n.startswith("header") and not cut_at(r, HEADER_DEADLINE)}
check(f"each header trickler is answered 408 at {HEADER_DEADLINE} s and closed", not late, late)
head = results["header trickler 0"]["data"].split(b"\r\n\r\n")[0].decode().split("\r\n")[1:]
check("the 408 has the security headers", has_headers(dict((k.lower(), v) for k, _, v in
                                                             (h.partition(": ") for h in head))), head)
check(f"the body trickler is answered 408 at {BODY_DEADLINE + 10} s after its headers and closed",
      cut_at(results["body trickler"], BODY_DEADLINE + 10), results["body trickler"])
check("the chunked trickler is cut by the read timeout 5 s after its last byte, not by a deadline",
      cut_at(results["chunked trickler"], 24 + 5), results["chunked trickler"])
# A client that stops sending is let go: answered 408 and closed after the 5 s read timeout.
r = trickle([b"GET / HTTP/1.1\r\nHost: x\r\n"])
check("a stalled request is dropped with a 408 after the read timeout",
      r["status"] == 408 and 4.5 < r["answered"] < 6.5 and r["closed"] is not None, r)

# An idle kept-alive connection is closed after 2 s.
s = socket.create_connection(("127.0.0.1", port), timeout=15)
s.sendall(f"GET /reports HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n\r\n".encode())
data = b""
while b"</html>" not in data:
    data += s.recv(65536)
t0 = time.monotonic()
try:
    while s.recv(65536):
        pass
except OSError:
    pass
idle = time.monotonic() - t0
s.close()
check("an idle kept-alive connection is closed after about 2 s", 1.5 < idle < 4, idle)

# A request that does not parse, sent after a page on the same connection: its error
# page is built without the earlier request (gone by then), so it carries no session
# cookie and no page policy of that request's.
s = socket.create_connection(("127.0.0.1", port), timeout=15)
s.sendall(f"GET /reports HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n\r\n".encode())
data = b""
while b"</html>" not in data:
    data += s.recv(65536)
s.sendall(b"NOT A REQUEST\r\n\r\n")
second = b""
try:
    while True:
        chunk = s.recv(65536)
        if not chunk:
            break
        second += chunk
except OSError:
    pass
s.close()
head = second.split(b"\r\n\r\n", 1)[0].decode("latin-1").lower()
policy = re.search(r"^content-security-policy: (.*)$", head, re.M)
check("a request that does not parse after a page: 400 without the page's cookie or policy",
      head.startswith("http/1.1 400") and "set-cookie" not in head and
      (policy is None or policy.group(1).startswith("default-src 'none'")), head)

print(f"{len(failures)} failed")
sys.exit(1 if failures else 0)
