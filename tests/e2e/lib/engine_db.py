"""Python's sqlite3 on an engine database: every text column names the engine's collation,
which the vexlan256 module provides (Debian's Python cannot load SQLite extensions)."""
import sqlite3

import vexlan256


def connect(path, **kwargs):
    c = sqlite3.connect(path, **kwargs)
    c.create_collation(vexlan256.COLLATION, vexlan256.collate)
    return c
