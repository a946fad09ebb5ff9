#!/usr/bin/env python3
"""Packs a folder of WordprocessingML parts into a Word template (.dotx) or document.

usage: make-template.py SOURCE_FOLDER OUTPUT_FILE

[Content_Types].xml goes first, every part is deflated, and entry times are fixed so
the same sources always give the same file.
"""
import os
import sys
import zipfile


def main() -> int:
    if len(sys.argv) != 3:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    source, output = sys.argv[1], sys.argv[2]
    names = []
    for folder, _, files in os.walk(source):
        for f in files:
            path = os.path.join(folder, f)
            names.append(os.path.relpath(path, source).replace(os.sep, "/"))
    if "[Content_Types].xml" not in names:
        print(f"{source}: no [Content_Types].xml", file=sys.stderr)
        return 1
    names.sort(key=lambda n: (n != "[Content_Types].xml", n))
    os.makedirs(os.path.dirname(os.path.abspath(output)), exist_ok=True)
    temp = output + ".tmp"
    with zipfile.ZipFile(temp, "w", zipfile.ZIP_DEFLATED) as z:
        for name in names:
            info = zipfile.ZipInfo(name, date_time=(2026, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            with open(os.path.join(source, name), "rb") as f:
                z.writestr(info, f.read())
    os.replace(temp, output)
    return 0


if __name__ == "__main__":
    sys.exit(main())
