"""Threads: the GIL is let go during library calls, objects belong to their creating
thread, and each thread keeps its own settings."""
import shutil
import sqlite3
import threading
import time

import pytest

import vexlan256

WRONG_THREAD = -2147417842  # 0x8001010E


def test_an_object_used_from_another_thread_raises_a_clear_error():
    m = vexlan256.CreateObject("vexlan256.cMD5")
    w = vexlan256.CreateObject("vexlan256.WordDoc")
    errors = []

    def other():
        for use in (lambda: m.md5("abc"), lambda: w.WordTableFormat,
                    lambda: setattr(w, "WordTableFormat", 2)):
            try:
                use()
                errors.append(None)
            except vexlan256.Error as e:
                errors.append(e)

    t = threading.Thread(target=other)
    t.start()
    t.join()
    assert all(e is not None and e.number == WRONG_THREAD for e in errors), errors
    assert "cMD5.md5" in str(errors[0])
    assert "only be used on the thread that created it" in str(errors[0])
    assert m.md5("abc") == "900150983cd24fb0d6963f7d28e17f72"  # still fine on its own thread


def test_the_gil_is_released_during_a_library_call():
    m = vexlan256.CreateObject("vexlan256.cMD5")
    text = "a" * 16_000_000
    ticks = []
    stop = threading.Event()

    def counter():
        while not stop.is_set():
            ticks.append(time.perf_counter())
            time.sleep(0.001)

    t = threading.Thread(target=counter)
    t.start()
    time.sleep(0.01)
    start = time.perf_counter()
    m.md5(text)
    end = time.perf_counter()
    stop.set()
    t.join()
    assert end - start > 0.05, "the call is too short to show anything"
    # With the GIL held the other thread could not run at all while md5 worked.
    during = [x for x in ticks if start + 0.01 < x < end - 0.01]
    assert len(during) >= 3, (len(during), end - start)


def test_threads_each_with_their_own_database_connection_and_dictionary(sample_db, tmp_path):
    count = 6
    rounds = 15
    dbs = []
    for i in range(count):
        path = tmp_path / f"thread{i}.db"
        shutil.copy(sample_db, path)
        with sqlite3.connect(path) as c:
            c.create_collation(vexlan256.COLLATION, vexlan256.collate)
            c.execute("UPDATE web_text SET web_text = ? WHERE web_text_area = 'General' AND "
                      "web_text_label = 'Address1'", (f"Address of {i}:",))
        dbs.append(path)
    start = threading.Barrier(count)
    results = [None] * count

    def page(i):
        try:
            a = vexlan256.CreateObject("vexlan256.address")
            a.Connection(f"Driver=SQLite;Database={dbs[i]}")
            a.TextID(1)
            a.appDictShowText({"GeneralTown1": f"Town of {i}:"})
            start.wait()
            seen = set()
            for _ in range(rounds):
                # A new object each round, as each request makes one: the settings stay
                # with the thread.
                b = vexlan256.CreateObject("vexlan256.address")
                form = b.BuildAddress(detailsbitwise=64, mandatorybitwise=0, sfAdd1="1 High St")
                seen.add(("Address of %d:" % i in form, "Town of %d:" % i in form,
                          tuple(j for j in range(count) if j != i and f"of {j}:" in form)))
            results[i] = seen
        except Exception as e:  # reported below, with the thread's number
            results[i] = e

    threads = [threading.Thread(target=page, args=(i,)) for i in range(count)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for i, r in enumerate(results):
        assert r == {(True, True, ())}, (i, r)
