"""kaviron.convert and kaviron.formats against the built program."""
import codecs
import random
import sys

import pytest
from conftest import SAMPLE, run_program


def source_text(kaviron, fmt):
    """SAMPLE in format `fmt`: str for Unicode, else the program's bytes
    (Madurai text stands in for University text, which nothing writes)."""
    if fmt.name == "unicode":
        return SAMPLE
    written = fmt.name if fmt.writes else "madurai"
    return kaviron.convert(SAMPLE, "unicode", written, errors="replace")


def as_bytes(out):
    return out.encode("utf-8") if isinstance(out, str) else out


def test_formats_are_the_program_list(kaviron):
    code, listing, _ = run_program(["--list-formats"])
    assert code == 0
    rows = [line.split(None, 2) for line in listing.decode().splitlines()]
    assert [(f.name, str(f.code), f.description) for f in kaviron.formats()] == [tuple(r) for r in rows]
    by_name = {f.name: f for f in kaviron.formats()}
    assert by_name["university"].reads and not by_name["university"].writes
    assert all(f.reads for f in kaviron.formats())


def test_every_pair_and_style_gives_the_bytes_of_the_program(kaviron, tmp_path):
    formats = kaviron.formats()
    compared = 0
    for source in formats:
        data = source_text(kaviron, source)
        path = tmp_path / f"in.{source.name}"
        path.write_bytes(as_bytes(data))
        for target in (f for f in formats if f.writes):
            for style in ("modern", "old", "proposed") if target.name == "kaviron" else ("modern",):
                code, expected, err = run_program(["-f", source.name, "-t", target.name, "-s", style, str(path)])
                assert code == 0, err
                got = kaviron.convert(data, source.name, target.name, style, errors="replace")
                assert isinstance(got, str) == (target.name == "unicode")
                assert as_bytes(got) == expected, (source.name, target.name, style)
                compared += 1
    assert compared >= 9 * 8


def test_unicode_source_takes_str_or_utf8_bytes_and_other_sources_bytes_like(kaviron):
    tscii = kaviron.convert(SAMPLE, "unicode", "tscii", errors="replace")
    assert kaviron.convert(SAMPLE.encode(), "unicode", "tscii", errors="replace") == tscii
    for wrapped in (bytearray(tscii), memoryview(tscii)):
        assert kaviron.convert(wrapped, "tscii", "unicode") == kaviron.convert(tscii, "tscii", "unicode")
    with pytest.raises(TypeError, match="tscii text is bytes"):
        kaviron.convert("வணக்கம்", "tscii", "unicode")
    with pytest.raises(TypeError):
        kaviron.convert(12, "unicode", "tscii")


def test_formats_by_name_alias_or_code(kaviron):
    expected = kaviron.convert(SAMPLE, "unicode", "kaviron", errors="replace")
    for source, target in [(5, 2), ("utf-8", "glyph"), ("UNICODE", "kvr"), ("5", "2")]:
        assert kaviron.convert(SAMPLE, source, target, errors="replace") == expected


@pytest.mark.parametrize(
    "call, error, says",
    [
        (("x", "unicode", "latin"), ValueError, "unknown format 'latin'"),
        (("x", "unicode", 42), ValueError, "unknown format '42'"),
        (("x", "unicode", "university"), ValueError, "'university' cannot be a target"),
        (("x", "unicode", "kaviron", "bold"), ValueError, "style must be"),
        (("x", "unicode", "kaviron", 3), ValueError, "style must be"),
        (("x", "unicode", "kaviron", "modern", "xmlcharrefreplace"), ValueError, "errors must be"),
        (("x", "unicode", None), TypeError, "a format is a name"),
    ],
)
def test_bad_arguments_raise_what_is_wrong(kaviron, call, error, says):
    with pytest.raises(error, match=says):
        kaviron.convert(*call)


def test_strict_names_the_character_the_target_cannot_hold(kaviron):
    text = "தமிழ்\nகாபி café\n"
    for target in ("tscii", "kaviron", "mylai", "typewriter", "cdac"):
        with pytest.raises(UnicodeEncodeError) as caught:
            kaviron.convert(text, "unicode", target)
        e = caught.value
        assert (e.object, e.start, e.end) == (text, text.index("é"), text.index("é") + 1)
        assert e.encoding == target and "line 2" in e.reason
        # As the program with --strict refuses it.
        code, _, err = run_program(["-f", "unicode", "-t", target, "--strict"], text.encode())
        assert code == 1 and b"U+00E9" in err


def test_replace_and_ignore_for_characters_the_target_cannot_hold(kaviron):
    text = "வணக்கம் café 😀!"
    for target in ("tscii", "kaviron", "mylai", "typewriter", "cdac"):
        code, program, _ = run_program(["-f", "unicode", "-t", target], text.encode())
        assert code == 0
        replaced = kaviron.convert(text, "unicode", target, errors="replace")
        assert replaced == program
        ignored = kaviron.convert(text, "unicode", target, errors="ignore")
        clean = kaviron.convert("வணக்கம் caf !", "unicode", target)
        assert ignored == clean and replaced.count(b"?") == ignored.count(b"?") + 2


def test_look_alikes_are_refused_when_strict_and_left_out_when_ignored(kaviron):
    text = "தமிழ் — ok…"
    for target in ("tscii", "kaviron", "mylai", "typewriter", "cdac"):
        e = pytest.raises(UnicodeEncodeError, kaviron.convert, text, "unicode", target).value
        assert (e.start, e.end) == (6, 7) and "look-alike" in e.reason
        _, program, _ = run_program(["-f", "unicode", "-t", target], text.encode())
        assert kaviron.convert(text, "unicode", target, errors="replace") == program
        assert kaviron.convert(text, "unicode", target, errors="ignore") == kaviron.convert("தமிழ்  ok", "unicode", target)


def test_invalid_utf8_in_each_mode(kaviron):
    data = "தமிழ் ok ".encode() + b"\xe0\x80 x \xff\xf0\x9f\x98 end"
    first = data.index(b"\xe0\x80")
    with pytest.raises(UnicodeDecodeError) as caught:
        kaviron.convert(data, "unicode", "tscii")
    e = caught.value
    assert (e.start, e.end, e.encoding) == (first, first + 1, "utf-8")
    assert e.object == data and "4 ill-formed" in e.reason
    # replace is the program's --lenient; ignore leaves what Python's decoder leaves.
    for target in ("tscii", "unicode", "nelvi"):
        _, lenient, _ = run_program(["-f", "unicode", "-t", target, "--lenient"], data)
        assert as_bytes(kaviron.convert(data, "unicode", target, errors="replace")) == lenient
        assert kaviron.convert(data, "unicode", target, errors="ignore") == kaviron.convert(
            data.decode("utf-8", "ignore"), "unicode", target
        )
    e = pytest.raises(UnicodeDecodeError, kaviron.convert, b"abc\xe1\x80", "unicode", "unicode").value
    assert (e.start, e.end) == (3, 5)


LEGACY = ("tam", "tab", "bamini")


def test_unused_bytes_of_tam_tab_and_bamini_in_each_mode(kaviron):
    # A byte each encoding leaves unused, between Tamil letters: the program's
    # --strict refuses it, its default reads it as U+FFFD; strict raises with
    # its position, replace is the program's default, ignore leaves it out.
    for fmt, unused in (("tam", 0x80), ("tab", 0x90), ("bamini", 0xC0)):
        tamil = kaviron.convert("தமிழ் ", "unicode", fmt)
        data = tamil + bytes([unused]) + tamil + bytes([unused, unused])
        at = len(tamil)
        e = pytest.raises(UnicodeDecodeError, kaviron.convert, data, fmt, "unicode").value
        assert (e.encoding, e.object, e.start, e.end) == (fmt, data, at, at + 1)
        assert "3 such bytes" in e.reason and f"0x{unused:02X}" in e.reason
        code, _, _ = run_program(["-f", fmt, "-t", "unicode", "--strict"], data)
        assert code != 0
        code, lenient, _ = run_program(["-f", fmt, "-t", "unicode"], data)
        assert code == 0 and lenient.decode() == "தமிழ் \ufffdதமிழ் \ufffd\ufffd"
        assert kaviron.convert(data, fmt, "unicode", errors="replace") == lenient.decode()
        assert kaviron.convert(data, fmt, "unicode", errors="ignore") == "தமிழ் தமிழ் "
        # The incremental decoder names the byte in the piece that holds it.
        d = codecs.getincrementaldecoder("kaviron-" + fmt)()
        assert d.decode(data[: at - 1]) + d.decode(data[at - 1 : at]) == "தமிழ் "
        e = pytest.raises(UnicodeDecodeError, d.decode, data[at:], final=True).value
        assert (e.start, e.end) == (0, 1)
        assert data.decode("kaviron-" + fmt, errors="ignore") == "தமிழ் தமிழ் "


def test_lone_surrogates_in_each_mode(kaviron):
    text = "க\ud800a\udfffb"
    e = pytest.raises(UnicodeEncodeError, kaviron.convert, text, "unicode", "unicode").value
    assert (e.start, e.end, e.reason) == (1, 2, "surrogates not allowed")
    assert kaviron.convert(text, "unicode", "unicode", errors="replace") == "க\ufffda\ufffdb"
    assert kaviron.convert(text, "unicode", "unicode", errors="ignore") == "கab"
    assert kaviron.convert(text, "unicode", "tscii", errors="replace") == kaviron.convert(
        "க?a?b", "unicode", "tscii"
    )


def test_any_bytes_through_any_pair_convert_or_raise_a_decode_error(kaviron):
    rng = random.Random(3)
    formats = kaviron.formats()
    for _ in range(40):
        data = bytes(rng.randrange(256) for _ in range(rng.randrange(300)))
        for source in formats:
            for target in (f for f in formats if f.writes):
                try:
                    kaviron.convert(data, source.name, target.name, errors="replace")
                    kaviron.convert(data, source.name, target.name, errors="ignore")
                    kaviron.convert(data, source.name, target.name)
                except UnicodeDecodeError:
                    assert source.name in ("unicode", *LEGACY)
                except UnicodeEncodeError:
                    assert source.name == "unicode" or target.name in (
                        "tscii", "kaviron", "mylai", "typewriter", "cdac", *LEGACY
                    )


def test_empty_text(kaviron):
    for f in kaviron.formats():
        if f.writes:
            assert kaviron.convert(b"", "tscii", f.name) in (b"", "")


def test_str_results_are_ordinary_strings_of_any_width_and_length(kaviron):
    texts = [
        "abc\n",
        "café",
        "தமிழ்",
        "தமிழ் 😀",
        "த" * 100000 + "😀" + "க" * 10,  # the first wide character long after the start
        "x" * 200000 + "é",
        "é" * 100000,  # two bytes of UTF-8 each, one of the string
        "é" * 70000 + "க",  # the only character above U+00FF last
        "a" * 63 + "க" + "é" * 1000,  # ... or running across the end of the first block
        "",
    ]
    for text in texts:
        for data in (text, text.encode()):
            out = kaviron.convert(data, "unicode", "unicode")
            # Equal, and of the same width, size and hash as Python's own string.
            assert out == text and sys.getsizeof(out) == sys.getsizeof(text), text[:20]
            assert hash(out) == hash(text) and out.encode().decode() == out
    # More characters than bytes in: each byte is a consonant with its u
    # sign; the larger string is one the kernel is asked to give huge pages.
    for n in (300000, 3000000):
        out = kaviron.convert(b"\xcc" * n, "tscii", "unicode")
        assert out == "கு" * n and sys.getsizeof(out) == sys.getsizeof("கு" * n)
