"""Python's sqlite3 on an engine database with the engine's collation from the module."""
import functools
import sqlite3

import pytest

import vexlan256


def test_the_collation_orders_as_the_engine():
    assert vexlan256.COLLATION == "SQL_Latin1_General_CP1_CI_AS"
    names = ["Belgium", "\u00e9clair", "eclair", "\u00c5land", "Aland", "ECLAIR "]
    assert sorted(names, key=functools.cmp_to_key(vexlan256.collate)) == [
        "Aland", "\u00c5land", "Belgium", "eclair", "ECLAIR ", "\u00e9clair"]
    assert vexlan256.collate("Smith  ", "SMITH") == 0
    assert vexlan256.collate("\u00c9CLAIR", "\u00e9clair") == 0


def test_a_client_compares_and_writes_indexed_text_with_it(sample_db):
    with sqlite3.connect(sample_db) as c:
        with pytest.raises(sqlite3.OperationalError, match="no such collation sequence"):
            c.execute("SELECT count(*) FROM individual WHERE surname = 'Hollis'")
        c.create_collation(vexlan256.COLLATION, vexlan256.collate)
        assert c.execute("SELECT count(*) FROM individual WHERE surname = 'HOLLIS  '").fetchone()[0] \
            == c.execute("SELECT count(*) FROM individual WHERE surname = 'Hollis'").fetchone()[0] > 0
        c.execute("INSERT INTO individual (surname, forenames) VALUES ('\u00c9clair', 'Ann')")
        assert c.execute("SELECT forenames FROM individual WHERE surname = '\u00e9CLAIR'").fetchone() \
            == ("Ann",)
        assert c.execute("PRAGMA integrity_check").fetchone() == ("ok",)
