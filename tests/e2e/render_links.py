import hashlib
import hmac
import html
import os
import re
import sys

from site_client import Site, message

port, doc = int(sys.argv[1]), sys.argv[2]
key = os.environ["VEXLAN256_REPORT_HASH_KEY"]
site = Site(port)
failures = []


def check(name, ok, detail=""):
    print(("ok - " if ok else "FAIL - ") + name + ("" if ok else f": {detail}"))
    if not ok:
        failures.append(name)


def links(report):
    status, _, page = site.get(f"/report?report={report}")
    assert status == 200, status
    found = re.findall(r'id="instance-(\d+)".*?class="render" href="([^"]*)"', page, re.S)
    return {int(p): html.unescape(h) for p, h in found}


def pairs(link):
    return [tuple(p.split("=", 1)) for p in link.split("?", 1)[1].split("&") if p]


def join(path, ps):
    return path + "?" + "&".join(f"{k}={v}" for k, v in ps)


def value(ps, name):
    return next(v for k, v in ps if k == name)


r4, r1 = links(4), links(1)
L5, L6, L1, L2 = r4[5], r4[6], r1[1], r1[2]
p5, p6, p1, p2 = pairs(L5), pairs(L6), pairs(L1), pairs(L2)
tail5 = p5[-3:]
body5 = p5[:-3]  # up to ParamCount
path5 = L5.split("?")[0]
sum_region = value(p5, "PCheckSum3")
sum_grade = value(p5, "PCheckSum1")


def swap_values(ps):
    out = list(ps)
    gi = next(i for i, (k, _) in enumerate(out) if k == "grade")
    ri = next(i for i, (k, _) in enumerate(out) if k == "region")
    # Each value travels with its checksums (the pairs after it), names stay in place.
    out[gi], out[ri] = ("grade", out[ri][1]), ("region", out[gi][1])
    out[gi + 1], out[ri + 1] = ("PCheckSum1", out[ri + 1][1]), ("PCheckSum3", out[gi + 1][1])
    out[gi + 2], out[ri + 2] = ("PCheckSum1", out[ri + 2][1]), ("PCheckSum3", out[gi + 2][1])
    return out


def other_report_values(ps):
    out = []
    for k, v in ps:
        if k == "grade":
            v = value(p1, "town")  # "Leeds", from report 1's first page
        elif k == "region":
            v = value(p2, "town")  # "York", from its second page
        elif k == "PCheckSum1":
            v = value(p1, "PCheckSum1")
        elif k == "PCheckSum3":
            v = value(p2, "PCheckSum3")
        out.append((k, v))
    return out


SIG = "signature does not match"
forged = [
    # name, link, what the refusal names
    ("renamed value, two dropped (old form)",
     f"{path5}?isadmin=St+Helen%27s&PCheckSum1={sum_region}&ParamCount=1", "no signature"),
    ("renamed value, two dropped, signature kept",
     join(path5, [("isadmin", "St+Helen%27s"), ("PCheckSum1", sum_region), ("ParamCount", "1")] + tail5), SIG),
    ("values of another report's two pages under other names", join(path5, other_report_values(p5)), SIG),
    ("ParamCount=0 alone", f"{path5}?ParamCount=0", "no signature"),
    ("ParamCount=0 alone on another render page", "/render_report.asp?ParamCount=0", "no signature"),
    ("ParamCount=0 with the link's signature", join(path5, [("ParamCount", "0")] + tail5), SIG),
    ("two values swapped with their checksums", join(path5, swap_values(p5)), SIG),
    ("a name repeated, the later value wins",
     join(path5, body5[:-1] + [("region", "Fellow"), ("PCheckSum3", sum_grade), body5[-1]] + tail5), SIG),
    ("same checksum, other text (%9Ct for St)",
     join(path5, [(k, v.replace("St+Helen", "%9Ct+Helen")) for k, v in p5]), SIG),
    ("page changed", join(path5, body5 + [tail5[0], ("PageRef", "6"), tail5[2]]), SIG),
    ("report changed", join(path5, body5 + [("ReportRef", "1")] + tail5[1:]), SIG),
    ("render page changed", join("/render_report.asp", p5), SIG),
    ("signature of another page's link", join(path5, p5[:-1] + [pairs(L6)[-1]]), SIG),
    ("signature dropped", join(path5, p5[:-1]), "no signature"),
    ("report and page dropped", join(path5, body5 + [tail5[2]]), "does not name its report and page"),
    ("a value changed, its checksum kept",
     join(path5, [(k, "Evil" if k == "region" else v) for k, v in p5]), "the value of region has been changed"),
    ("a value badly encoded", join(path5, [(k, "%G1" if k == "region" else v) for k, v in p5]),
     "not encoded properly"),
]
for name, link, why in forged:
    status, _, page = site.get(link)
    check(f"refused: {name}", status == 400 and why in message(page), f"{status} {message(page)!r}")

for name, link in [("page 5", L5), ("page 6", L6), ("report 1 page 1", L1)]:
    status, _, page = site.get(link)
    check(f"genuine link opens: {name}", status == 200 and "Every value of this link is checked" in page,
          f"{status} {message(page)!r}")

# Values outside Windows-1252, and the code page's unused 0x81, survive the round trip.
values = ["\u0141\u00f3d\u017a", "\u0416 \U0001F600", "a\u0081b"]
for path in ["/report/instance?report=4&page=9999", "/report/instance?report=1&page=6"]:
    status, _, page = site.get(path)
    check(f"no such page instance: {path}", status == 404 and "There is no such report page." in page,
          f"{status} {message(page)!r}")
for form in [{"report": "4", "page": "9999", "p1": "x"}, {"report": "1", "page": "6", "p1": "x"}]:
    status, _, page = site.post("/report/instance", form)
    check(f"no such page instance to save: {form}", status == 404 and "There is no such report page." in page,
          f"{status} {message(page)!r}")
status, _, page = site.post("/report/create", {"report": "999", "name": "x"})
check("no such report to add a page to", status == 404 and "There is no such report." in page,
      f"{status} {message(page)!r}")
status, _, _ = site.get("/report/instance?report=4&page=6")
status, _, page = site.post("/report/instance", {"report": "4", "page": "6", "p1": values[0], "p2": values[1],
                                                 "p3": values[2]})
check("saved the values", status in (200, 303), f"{status} {message(page)!r}")
link = links(4)[6]
check("sent as UTF-16 codes, not %3F", "%u0141" in link and "%uD83D%uDE00" in link and "%81" in link
      and "%3F" not in link, link)
status, _, page = site.get(link)
shown = [html.unescape(v) for v in re.findall(r"<tr><td>[^<]*</td><td>([^<]*)</td></tr>", page)]
check("the render page accepts and shows them whole", status == 200 and sorted(shown) == sorted(values),
      f"{status} {message(page)!r} {shown!r}")

# The worked example of the link format document.
text = open(doc, encoding="utf-8").read()
example = re.search(r"```\nhash key: (.*)\nlink: (.*)\n```", text)
check("the document has its worked example", example is not None)
if example:
    doc_key, doc_link = example.group(1), example.group(2)
    check("the example uses the key this test serves with", doc_key == key, doc_key)
    check("the example is the link the site makes for page 5", doc_link == L5.lstrip("/"), L5)
    page_name, query = doc_link.split("?", 1)
    raw = [p.split("=", 1) for p in query.split("&") if p]

    def decode(s):
        s = s.replace("+", " ")
        s = re.sub(r"%u([0-9A-Fa-f]{4})", lambda m: chr(int(m.group(1), 16)), s)
        s = re.sub(r"%([0-9A-Fa-f]{2})", lambda m: bytes([int(m.group(1), 16)]).decode("cp1252", "surrogateescape")
                   if int(m.group(1), 16) not in (0x81, 0x8D, 0x8F, 0x90, 0x9D) else chr(int(m.group(1), 16)), s)
        return s.encode("utf-16-le", "surrogatepass").decode("utf-16-le")

    signed = [(decode(k), decode(v)) for k, v in raw[:-1]]
    fields = ["vexlan256 render link 1", page_name, str(len(signed))] + [x for kv in signed for x in kv]
    msg = b"".join(b"%d:%s," % (len(f.encode("utf-8")), f.encode("utf-8")) for f in fields)
    want = hmac.new(key.encode("utf-8"), msg, hashlib.sha256).hexdigest()
    check("Python's hmac gives the example's signature", raw[-1] == ["LinkSignature", want], raw[-1])
    shown = re.search(r"```\nsigned message: (.*)\n```", text)
    check("the document shows the signed bytes", shown is not None and shown.group(1) == msg.decode("utf-8"),
          msg.decode("utf-8"))
    # Each per-value checksum: MD5 of the low bytes of the value's UTF-16 code units and the key's.
    def md5(t):
        return hashlib.md5((t + key).encode("utf-16-le")[0::2]).hexdigest()
    check("the example's first checksum is MD5 of value and key", signed[1][1] == md5(signed[0][1]), signed[:2])

print(f"{len(failures)} failed")
sys.exit(1 if failures else 0)
