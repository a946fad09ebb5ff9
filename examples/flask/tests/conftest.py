"""The example's pages through Flask's test client, on a fresh sample database."""
import os
import pathlib
import subprocess
import sys

import pytest

import vexlan256

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent))

import app as example  # noqa: E402


@pytest.fixture
def db(tmp_path):
    path = tmp_path / "site.db"
    subprocess.run([os.environ["VEXLAN256_CMD"], "init-db", str(path), "--sample"], check=True,
                   stdout=subprocess.DEVNULL)
    return path


@pytest.fixture
def client(db):
    return example.create_app(str(db)).test_client()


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
