#!/usr/bin/env bash
# A development statement made through `vexlan256 run` from the sample template and the
# sample database, read back by real readers: LibreOffice (text and PDF), python-docx
# (structure) and pdftoppm (the first page as a picture, left in the output folder).
set -euo pipefail
cmd=$(realpath "$1")
build=$(dirname "$cmd")
template="$build/templates/CPDStatement.dotx"
out="$build/test-output/worddoc"
rm -rf "$out"
mkdir -p "$out"
# Debian's python3 carries python3-docx; a python3 earlier on PATH may not.
py=/usr/bin/python3
[ -x "$py" ] || py=$(command -v python3)
for tool in soffice pdftoppm "$py"; do
  command -v "$tool" >/dev/null || { echo "missing $tool (scripts/install-deps installs it)"; exit 1; }
done
[ -f "$template" ] || { echo "no sample template at $template"; exit 1; }

db="$out/sample.db"
"$cmd" init-db "$db" --sample >/dev/null
cs="Driver=SQLite;Database=$db"
doc="$out/statement.docx"

# Every member through the command: one by one, then the whole generation.
"$cmd" run - >"$out/run.jsonl" <<SCRIPT
{"new": "vexlan256.WordDoc", "as": "w"}
{"call": "w.ReturnAddress", "args": [{"\$long": 4}, ", ", "$cs"]}
{"call": "w.SetOptions", "args": ["$template"]}
{"call": "w.AddBookmarkField", "args": ["memberName", "By hand"]}
{"call": "w.AddBookmarkField", "args": ["noSuchBookmark", "x"]}
{"call": "w.ClearOptions", "args": ["$out/by-hand.docx"]}
{"let": "w.IndProgrammeRef", "value": 1}
{"let": "w.WordTableFormat", "value": {"\$int16": 16}}
{"call": "w.AddSqlBookMark", "args": ["SELECT i.label_name AS memberName, il.location_ref AS memberAddress FROM individual i, individual_loc il WHERE il.individual_ref = i.individual_ref AND i.surname = 'Raman'"]}
{"call": "w.GenerateCPDDocument", "args": ["$template", "$doc", {"\$missing": true}, {"\$byte": 2}]}
{"get": "w.ErrNo"}
{"get": "w.WordTableFormat"}
SCRIPT
"$py" - "$out/run.jsonl" <<'PY'
import json, sys
lines = [json.loads(l) for l in open(sys.argv[1])]
want = [{"ok": True},
        {"result": "40 Park Square, Leeds, West Yorkshire, LS1 2NP, United Kingdom"},
        {"result": True}, {"result": True}, {"result": False}, {"result": True},
        {"ok": True}, {"ok": True}, {"result": {"$empty": True}}, {"result": True},
        {"result": ""}, {"result": 16}]
assert len(lines) == len(want), lines
for got, w in zip(lines, want):
    for k, v in w.items():
        assert got.get(k) == v, (got, w)
PY

profile="file://$out/lo-profile"
for fmt in "txt:Text" pdf; do
  timeout 180 soffice -env:UserInstallation="$profile" --headless --convert-to "$fmt" \
    --outdir "$out" "$doc" >"$out/soffice.log" 2>&1
done
[ -s "$out/statement.txt" ] && [ -s "$out/statement.pdf" ] || { cat "$out/soffice.log"; exit 1; }
pdftoppm -png -r 80 -f 1 -l 1 "$out/statement.pdf" "$out/statement-page"
ls "$out"/statement-page*.png >/dev/null

# The text LibreOffice reads: every value in order (a cell or paragraph per line).
"$py" - "$out/statement.txt" <<'PY'
import sys
lines = [l.strip("\ufeff\r\n") for l in open(sys.argv[1], encoding="utf-8")]
lines = [l for l in lines if l]
def period(name, start, end, value, grade):
    return ["Period Name:", name, "Start:", start, "End:", end, "Value:", value, "Grade:", grade]
heading = ["Name", "Value", "Start", "End", "Description"]
want = (["Dr P Raman", "40 Park Square", "Leeds", "West Yorkshire", "LS1 2NP", "United Kingdom",
         "Programme:", "Continuing professional development", "Start:", "01 Jan 2024",
         "End:", "31 Dec 2025", "Value:", "35 Hours", "Grade:", "Merit", "Status:", "In progress"]
        + period("Year one", "01 Jan 2024", "31 Dec 2024", "20", "Merit") + heading
        + ["Prepare for chartership - Conservation of historic buildings", "12", "04 Mar 2024",
           "06 Mar 2024", "Three-day course, York"]
        + ["Timber frame repair", "6", "15 Apr 2024", "16 Apr 2024", "Workshop, Weald museum"]
        + ["Lime mortars", "4", "20 May 2024", "20 May 2024", "Practical day"]
        + ["Keep skills current - Stone masonry survey", "5", "11 Jun 2024", "12 Jun 2024",
           "Field visit, Ripon"]
        + ["Archive handling", "8", "10 Sep 2024", "26 Nov 2024", "Evening classes"]
        + ["Listed building consent", "3", "01 Oct 2024", "01 Oct 2024", "Seminar"]
        + period("Year two", "01 Jan 2025", "31 Dec 2025", "15", "Pass") + heading
        + ["Health and safety on site", "15", "03 Feb 2025", "04 Feb 2025",
           "Site induction and refresher"]
        + ["Project management basics", "10", "03 Mar 2025", "07 Apr 2025", "Online, six sessions"]
        + ["Recording historic interiors", "6", "12 May 2025", "13 May 2025",
           "Photography and drawing"]
        + ["Drainage of old buildings", "3", "18 Jun 2025", "18 Jun 2025", "Lecture"]
        + ["Prepare for chartership - Mentoring new staff", "4", "02 Sep 2025", "25 Nov 2025",
           "Peer group"]
        + ["Fire safety in heritage sites", "5", "14 Oct 2025", "14 Oct 2025",
           "Site visit, Harrogate"])
start = lines.index("Dr P Raman")
got = [l for l in lines[start:] if l not in ("Programme", "Periods and courses")]
assert got == want, "\n".join(f"{g!r} | {w!r}" for g, w in zip(got + [""] * 99, want))
PY

# The structure python-docx sees: a document (not a template), the joined period
# tables, bold labels, the course rows and the protection setting.
"$py" - "$doc" "$out/by-hand.docx" <<'PY'
import sys
import docx
from docx.oxml.ns import qn
d = docx.Document(sys.argv[1])
tables = d.tables
assert len(tables) == 5, len(tables)
def cells(row):
    return row._tr.findall(qn("w:tc"))
def text(tc):
    return "".join(t.text or "" for t in tc.iter(qn("w:t")))
def bold(tc):
    runs = list(tc.iter(qn("w:r")))
    return bool(runs) and all(r.find(qn("w:rPr")) is not None and
                              r.find(qn("w:rPr")).find(qn("w:b")) is not None for r in runs)
for period, courses in ((tables[1], tables[2]), (tables[3], tables[4])):
    rows = period.rows
    assert [len(cells(r)) for r in rows] == [2, 4, 4], [len(cells(r)) for r in rows]
    labels = [(0, 0), (1, 0), (1, 2), (2, 0), (2, 2)]
    for r, c in labels:
        tc = cells(rows[r])[c]
        assert bold(tc), (r, c, text(tc))
    values = [(0, 1), (1, 1), (1, 3), (2, 1), (2, 3)]
    for r, c in values:
        assert not bold(cells(rows[r])[c]), (r, c)
    assert [text(tc) for tc in cells(courses.rows[0])] == ["Name", "Value", "Start", "End",
                                                           "Description"]
    assert len(courses.rows) == 7, len(courses.rows)
    assert all(len(cells(r)) == 5 for r in courses.rows)
    assert courses.rows[0]._tr.find(qn("w:trPr")).find(qn("w:tblHeader")) is not None
assert text(cells(tables[2].rows[1])[0]) == "Prepare for chartership - Conservation of historic buildings"
prot = d.settings.element.find(qn("w:documentProtection"))
assert prot is not None and prot.get(qn("w:edit")) == "forms" and prot.get(qn("w:enforcement")) == "1"
names = [b.get(qn("w:name")) for b in d.element.body.iter(qn("w:bookmarkStart"))]
for n in ("memberName", "memberAddress", "programmeName", "programmeStart", "programmeEnd",
          "programmeValue", "programmeUnit", "programmeGrade", "programmeStatus", "CPDStatement"):
    assert n in names, n
by_hand = docx.Document(sys.argv[2])
assert by_hand.paragraphs[1].text == "By hand"
assert by_hand.settings.element.find(qn("w:documentProtection")) is None
PY
echo "worddoc readers: 1 passed, 0 failed (output in $out)"
