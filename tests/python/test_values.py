"""Values across the boundary: Python to Variant and back, the declared ranges of
Integer, Long and Byte, texts as UTF-16, and Python dicts as host dictionaries."""
import datetime
import decimal
import hashlib

import pytest

import vexlan256

D = decimal.Decimal
EMPTY = vexlan256.Empty


@pytest.mark.parametrize("value, vartype, back", [
    (None, "Null", None),
    (EMPTY, "Empty", EMPTY),
    (True, "Boolean", True),
    (False, "Boolean", False),
    (5, "Long", 5),
    (-2**31, "Long", -2**31),
    (2**31, "Double", 2.0**31),  # beyond a Long, as a large literal is
    (1.5, "Double", 1.5),
    ("O'Brien", "String", "O'Brien"),
    ("😀 é", "String", "😀 é"),
    (datetime.datetime(2026, 12, 26, 4, 30, 15), "Date", datetime.datetime(2026, 12, 26, 4, 30, 15)),
    (datetime.date(2026, 2, 28), "Date", datetime.datetime(2026, 2, 28)),
    # To the second: the microseconds count in the serial, the way back rounds them.
    (datetime.datetime(2026, 1, 1, 8, 0, 0, 400000), "Date", datetime.datetime(2026, 1, 1, 8)),
    # Before 1899-12-30 the time of day counts away from zero in the serial.
    (datetime.datetime(1899, 12, 29, 6, 0), "Date", datetime.datetime(1899, 12, 29, 6, 0)),
    (datetime.time(6, 30), "Date", datetime.datetime(1899, 12, 30, 6, 30)),
    (D("12.345678"), "Double", 12.3457),  # currency keeps four decimal places
    (D("-922337203685477.5807"), "Double", -922337203685477.5807),
], ids=repr)
def test_each_python_value_arrives_as_its_variant_and_comes_back(value, vartype, back):
    got_type, got = vexlan256._roundtrip(value)
    assert got_type == vartype
    assert got == back and type(got) is type(back)


def test_objects_and_dicts_come_back_as_the_same_python_objects():
    h = vexlan256.CreateObject("vexlan256.Helper")
    assert vexlan256._roundtrip(h) == ("Object", h)
    d = {"a": 1}
    kind, back = vexlan256._roundtrip(d)
    assert kind == "Object" and back is d


@pytest.mark.parametrize("value, number", [
    ("\ud800", 5),                # a lone surrogate is no UTF-16 text
    ("a\udfffb", 5),
    ("😀\ud83d", 5),
    ([1, 2], 13),
    (object(), 13),
    (10**400, 6),                 # beyond a Double
    (D("922337203685477.5808"), 6),  # beyond the currency range
    (D("NaN"), 6),
], ids=repr)
def test_values_the_library_cannot_take_raise_with_its_numbers(value, number):
    with pytest.raises(vexlan256.Error) as e:
        vexlan256._roundtrip(value)
    assert e.value.number == number


@pytest.mark.parametrize("value, text", [
    (True, "True"),
    (2**40, "1099511627776"),
    (1.5, "1.5"),
    (EMPTY, ""),
    (datetime.datetime(2026, 12, 26, 4, 30, 15), "26/12/2026 04:30:15"),
    (datetime.date(2026, 12, 26), "26/12/2026"),
    (D("12.345678"), "12.3457"),
], ids=repr)
def test_a_member_receives_the_converted_value(value, text):
    # A String parameter: the library's own conversion of the Variant the value became.
    h = vexlan256.CreateObject("vexlan256.Helper")
    assert h.returnSQLFriendlyString(value) == text


def test_null_where_a_text_is_needed_is_error_94():
    h = vexlan256.CreateObject("vexlan256.Helper")
    with pytest.raises(vexlan256.Error) as e:
        h.returnSQLFriendlyString(None)
    assert e.value.number == 94


def test_texts_are_utf16_at_the_boundary():
    m = vexlan256.CreateObject("vexlan256.cMD5")
    # MD5 takes the low byte of each UTF-16 code unit: U+1F600 is D83D DE00.
    assert m.md5("😀") == hashlib.md5(bytes([0x3D, 0x00])).hexdigest()
    assert m.md5("é") == hashlib.md5(b"\xe9").hexdigest()
    # Initials take each word's first character, a surrogate pair whole.
    a = vexlan256.CreateObject("vexlan256.address")
    assert a.GetInitials("😀abc def") == "😀 D"


@pytest.mark.parametrize("call, ok, overflow", [
    # Integer: 16 bits.
    (lambda r, conn, n: r.LoadReport(n, "", conn), 32767, 32768),
    (lambda r, conn, n: r.LoadReport(n, "", conn), -32768, -32769),
    # Long: 32 bits.
    (lambda r, conn, n: vexlan256.CreateObject("vexlan256.address").TextID(n), 2**31 - 1, 2**31),
    # Byte: 0 to 255.
    (lambda r, conn, n: vexlan256.CreateObject("vexlan256.WordDoc").ClearOptions("/nonexistent/x.docx", n), 255, 256),
    (lambda r, conn, n: vexlan256.CreateObject("vexlan256.WordDoc").ClearOptions("/nonexistent/x.docx", n), 0, -1),
])
def test_numbers_are_checked_against_the_declared_range(conn, call, ok, overflow):
    def number(n):
        try:
            call(vexlan256.CreateObject("vexlan256.Report"), conn, n)
        except vexlan256.Error as e:
            return e.number
        return None
    # In range the member runs (and may fail for its own reasons, no report 32767); one
    # past the range the argument is refused with overflow.
    assert number(ok) != 6
    assert number(overflow) == 6


def test_results_have_the_python_type_of_their_variant(conn):
    r = vexlan256.CreateObject("vexlan256.Report")
    r.LoadReport(1, "admin", conn)
    assert type(r.Report_REF) is int and r.Report_REF == 1          # Integer
    assert type(r.ReportStatus) is int                                # Long
    assert r.ReportName == "Members by town"                          # String
    w = vexlan256.CreateObject("vexlan256.WordDoc")
    assert w.GenerateCPDDocument("/nonexistent/t.dotx", "/nonexistent/o.docx") is False  # Boolean
    assert w.AddSqlBookMark("select 1") is EMPTY                       # no result: Empty
    assert type(r(1)).__name__ == "Object"                          # an object


def _form(a, **values):
    return a.BuildAddress(detailsbitwise=64, mandatorybitwise=64, sfAdd1="1 High St", **values)


def test_a_dict_is_a_host_dictionary_read_live(conn):
    a = vexlan256.CreateObject("vexlan256.address")
    a.Connection(conn)
    a.TextID(1)
    assert "Town:" in _form(a)  # from the web_text table
    captions = {"GeneralTown1": "Post town:"}
    a.appDictShowText(captions)
    assert "Post town:" in _form(a) and "Town:" not in _form(a).replace("Post town:", "")
    # The library reads the page's dict itself: a later change is seen, nothing was copied.
    captions["GeneralTown1"] = "City:"
    assert "City:" in _form(a)
    # A key the dict lacks falls back to the table, as for any host dictionary.
    assert "Address:" in _form(a)
    config = {"globalEnablePaf": "true"}
    a.appDictWebConfig(config)
    assert "paf.js" in _form(a)
    config["globalEnablePaf"] = "false"
    assert "paf.js" not in _form(a)
    # A dict's value that is no Variant fails the call with the library's error.
    captions["GeneralTown1"] = ["not", "a", "value"]
    with pytest.raises(vexlan256.Error) as e:
        _form(a)
    assert e.value.number == 13


def test_the_dictionary_set_on_one_thread_is_not_anothers(conn):
    import threading
    a = vexlan256.CreateObject("vexlan256.address")
    a.Connection(conn)
    a.TextID(1)
    a.appDictShowText({"GeneralTown1": "Main thread town:"})
    seen = []

    def other():
        b = vexlan256.CreateObject("vexlan256.address")
        b.Connection(conn)
        b.TextID(1)
        seen.append(_form(b))

    t = threading.Thread(target=other)
    t.start()
    t.join()
    assert "Main thread town:" not in seen[0] and "Town:" in seen[0]
    assert "Main thread town:" in _form(a)
