"""Fixtures of the Python module's tests: a fresh sample database per test."""
import os
import subprocess

import pytest

import vexlan256


@pytest.fixture
def sample_db(tmp_path):
    """The path of a new embedded database with the sample site's data."""
    path = tmp_path / "site.db"
    subprocess.run([os.environ["VEXLAN256_CMD"], "init-db", str(path), "--sample"], check=True,
                   stdout=subprocess.DEVNULL)
    return path


@pytest.fixture
def conn(sample_db):
    return f"Driver=SQLite;Database={sample_db}"


@pytest.fixture(autouse=True)
def fresh_thread_settings():
    """Every test starts with the main thread's settings empty again: the library keeps
    them for the thread's life, and the tests share one thread."""
    yield
    a = vexlan256.CreateObject("vexlan256.address")
    a.appDictShowText({})
    a.appDictWebConfig({})
    a.SysDebug(False)
    a.OnErrorOnly(False)
    a.TextID(0)
    a.Connection("")
    a.RemoteHostIP("")
