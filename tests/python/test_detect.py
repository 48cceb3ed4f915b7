"""kaviron.detect against the built program's --detect --json on the same bytes."""
import json
import os
import random

import pytest
from conftest import SOURCE_DIR, corpus_lines, run_program

ENGLISH = os.path.join(SOURCE_DIR, "tests", "data", "english", "GPL-3.txt")


def cases(kaviron):
    """(label, data given to detect, the bytes of the file the program reads)."""
    lines = corpus_lines()
    short, medium = lines[7], "\n".join(lines[:200]) + "\n"
    long_text = "\n".join(lines) + "\n"  # beyond the 64 KiB that count
    assert len(long_text.encode()) > 64 * 1024
    table = []
    for f in kaviron.formats():
        if f.name == "unicode":
            for label, text in (("short", short), ("medium", medium), ("long", long_text)):
                table.append((f"unicode {label} as str", text, text.encode()))
                table.append((f"unicode {label} as bytes", text.encode(), text.encode()))
        elif f.writes:
            for label, text in (("short", short), ("medium", medium), ("long", long_text)):
                data = kaviron.convert(text, "unicode", f.name, errors="replace")
                table.append((f"{f.name} {label}", data, data))
    with open(ENGLISH, "rb") as english:
        text = english.read()
    rng = random.Random(18)
    binary = bytes(rng.randrange(256) for _ in range(5000))
    cut = "க" * 30000  # the 64 KiB end falls inside a character
    surrogate = "தமிழ் \ud800 நாடு " * 50
    table += [
        ("empty bytes", b"", b""),
        ("empty str", "", b""),
        ("English", text, text),
        ("random bytes", binary, binary),
        ("zero bytes", bytes(1000), bytes(1000)),
        ("bytearray", bytearray(table[0][2]), table[0][2]),
        ("memoryview", memoryview(table[0][2]), table[0][2]),
        ("str cut inside a character", cut, cut.encode()),
        ("str with a lone surrogate", surrogate, surrogate.replace("\ud800", "\ufffd").encode()),
    ]
    return table


def test_detect_judges_as_the_program_does(kaviron, tmp_path):
    table = cases(kaviron)
    paths = []
    for i, (_, _, file_bytes) in enumerate(table):
        path = tmp_path / f"case{i}"
        path.write_bytes(file_bytes)
        paths.append(str(path))
    code, out, err = run_program(["--detect", "--json", *paths])
    assert code == 0, err
    expected = [json.loads(line) for line in out.decode().splitlines()]
    assert len(expected) == len(table)
    for (label, data, _), want in zip(table, expected):
        got = kaviron.detect(data)
        assert isinstance(got, kaviron.Detection)
        assert (got.format, got.runner_up) == (want["format"], want["runner_up"]), label
        assert got.confidence == pytest.approx(want["confidence"], abs=5e-5), label
        if want["runner_up_confidence"] is None:
            assert got.runner_up_confidence is None, label
        else:
            assert got.runner_up_confidence == pytest.approx(want["runner_up_confidence"], abs=5e-5), label
    # The table is not all of one answer: each format the program writes is
    # named for some text, and so is text with no Tamil.
    named = {kaviron.detect(data).format for _, data, _ in table}
    assert "not-tamil" in named and "unicode" in named and "tscii" in named and len(named) >= 8


def test_detect_of_empty_text_has_no_runner_up(kaviron):
    for data in (b"", "", bytearray()):
        assert kaviron.detect(data) == kaviron.Detection("not-tamil", 0.0, None, None)


def test_detect_takes_text_only(kaviron):
    for data in (12, None, ["தமிழ்"]):
        with pytest.raises(TypeError):
            kaviron.detect(data)
