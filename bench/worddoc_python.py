#!/usr/bin/python3
"""python-docx building the tables of a development statement, for worddoc_bench.

usage: worddoc_python.py BASE.docx OUT.docx ROWS PERIODS

Opens BASE (the statement template saved as a document), appends for each period the
three-row period table (2, 4 and 4 cells, labels bold) and its course table (a heading
row and one row per course), and saves OUT. Prints the seconds the document took,
measured after the interpreter and python-docx are loaded, so that only the building
and saving count.
"""
import sys
import time

import docx


def courses(rows, periods):
    per = rows // periods
    for p in range(periods):
        yield p, [(f"Objective {c % 3} - Course {p}.{c}", str(c % 17 + 1), "04 Mar 2024",
                   "06 Mar 2024", f"Detail of course {c} in period {p}") for c in range(per)]


def bold_text(cell, text, bold):
    run = cell.paragraphs[0].add_run(text)
    run.bold = bold


def build(base, out, rows, periods):
    d = docx.Document(base)
    for p, lines in courses(rows, periods):
        d.add_paragraph()
        t = d.add_table(rows=3, cols=4)
        top = t.cell(0, 0).merge(t.cell(0, 1))
        rest = t.cell(0, 2).merge(t.cell(0, 3))
        bold_text(top, "Period Name:", True)
        bold_text(rest, f"Period {p}", False)
        for r, (a, b, c, e) in enumerate((("Start:", "01 Jan 2024", "End:", "31 Dec 2024"),
                                          ("Value:", "20", "Grade:", "Merit")), start=1):
            bold_text(t.cell(r, 0), a, True)
            bold_text(t.cell(r, 1), b, False)
            bold_text(t.cell(r, 2), c, True)
            bold_text(t.cell(r, 3), e, False)
        d.add_paragraph()
        ct = d.add_table(rows=1, cols=5)
        for cell, h in zip(ct.rows[0].cells, ("Name", "Value", "Start", "End", "Description")):
            bold_text(cell, h, True)
        for line in lines:
            cells = ct.add_row().cells
            for cell, value in zip(cells, line):
                cell.text = value
    d.save(out)


def main():
    base, out, rows, periods = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    start = time.perf_counter()
    build(base, out, rows, periods)
    print(f"{time.perf_counter() - start:.9f}")


if __name__ == "__main__":
    main()
