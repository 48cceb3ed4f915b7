"""Shared pieces of the Python package's tests.

ctest runs them with PYTHONPATH=<build>/python and KAVIRON_BINARY set to the
built program; run by hand, they look in build/ beside the sources.
"""
import os
import subprocess
import sys

import pytest

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUILD_DIR = os.path.join(SOURCE_DIR, "build")
if not any(os.path.isdir(os.path.join(p, "kaviron")) for p in sys.path if p):
    sys.path.insert(0, os.path.join(BUILD_DIR, "python"))

CORPUS = os.path.join(SOURCE_DIR, "tests", "data", "corpus", "ta-names.txt")
UI_CORPUS = os.path.join(SOURCE_DIR, "tests", "data", "corpus", "ta-ui.txt")
KAVIRON_BINARY = os.environ.get("KAVIRON_BINARY", os.path.join(BUILD_DIR, "kaviron"))

# A text with what the converters treat apart: syllables of every kind,
# grantha letters, digits and signs, Latin words (roman passages, one of them
# running across a line end), characters no 8-bit target holds, blank lines.
SAMPLE = (
    "வணக்கம் தமிழ் நாடு கொ கோ கௌ ஸ்ரீ க்ஷ ஜ ஷ ஸ ஹ\n"
    "௧௨௩ ௐ ஃ, \"quoted\"; it's 50% off!\n"
    "Latin words across\n"
    "lines then தமிழ் again — é ü 😀\n"
    "\n"
    "முடிவு.\r\n"
)


def corpus_lines(path=CORPUS):
    with open(path, encoding="utf-8") as f:
        return f.read().split("\n")[:-1]


def corpus_text():
    with open(CORPUS, encoding="utf-8") as f:
        return f.read()


def run_program(args, data=b""):
    """The built program's exit code, standard output and standard error."""
    r = subprocess.run([KAVIRON_BINARY, *args], input=data, capture_output=True, check=False)
    return r.returncode, r.stdout, r.stderr


@pytest.fixture(scope="session")
def kaviron():
    import kaviron as module

    return module


@pytest.fixture(scope="session")
def dask_client():
    """A cluster of two worker processes on this machine, for the whole session."""
    import distributed

    cluster = distributed.LocalCluster(
        n_workers=2,
        threads_per_worker=1,
        processes=True,
        host="127.0.0.1",
        dashboard_address=None,
        silence_logs=40,
    )
    client = distributed.Client(cluster)
    yield client
    client.close()
    cluster.close()
