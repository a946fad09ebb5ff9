"""Fixtures of the Python module's tests: a fresh sample database per test."""
import os
import subprocess

import pytest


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
