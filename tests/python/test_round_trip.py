"""The corpus through every codec and back: each line returns unchanged
unless a row of the C++ round trip's exception table explains the change."""
import codecs

import round_trip_exceptions
from conftest import UI_CORPUS, corpus_lines


def test_the_exception_table_is_read_whole():
    targets, exceptions = round_trip_exceptions.load()
    assert len(targets) >= 9 and len(exceptions) >= 30
    assert all(e.reason for e in exceptions) and any(e.becomes is None for e in exceptions)
    assert {t.style for t in targets} == {0, 1, 2}


def test_every_codec_gives_the_corpus_back_but_for_the_listed_exceptions(kaviron):
    targets, exceptions = round_trip_exceptions.load()
    names = {f.code: f.name for f in kaviron.formats()}
    codec_of = {fmt: codec for codec, fmt in kaviron.codec_names().items()}
    name_lines = corpus_lines()
    ui_lines = corpus_lines(UI_CORPUS)
    assert len(name_lines) > 7000 and len(ui_lines) > 1500
    # Every format that is written and has a codec is among the targets.
    assert {names[t.format_code] for t in targets} == {
        f.name for f in kaviron.formats() if f.writes and f.name in codec_of
    }
    for t in targets:
        fmt = names[t.format_code]
        codec = codec_of[fmt]
        if t.style == 0:
            # Through the codecs, as users reach them.
            def there_and_back(line):
                return line.encode(codec, errors="replace").decode(codec)
        else:
            def there_and_back(line):
                written = kaviron.convert(line, "unicode", fmt, t.style, errors="replace")
                return kaviron.convert(written, fmt, "unicode", t.style)

        def reread(matched):
            return kaviron.convert(matched, fmt, "unicode", t.style).encode()

        # As in the C++ test: the user-interface text, Latin words and
        # punctuation among the Tamil, goes to the targets that hold ASCII as it is.
        lines = name_lines if fmt in ("mylai", "typewriter", "cdac", "tam", "bamini") else name_lines + ui_lines
        failures = []
        for line in lines:
            back = there_and_back(line)
            if back == line:
                continue
            expected = line.encode()
            for e in exceptions:
                if not e.targets & t.bit:
                    continue
                if e.becomes is None:
                    expected = e.pattern.sub(lambda m: reread(m.group(0)), expected)
                else:
                    expected = e.pattern.sub(lambda m, e=e: round_trip_exceptions.expand(e.becomes, m), expected)
            if back.encode() != expected:
                failures.append(f"{line!r}: back {back!r}, expected {expected.decode()!r}")
        assert not failures, f"{t.name}: {len(failures)} lines, the first: " + "; ".join(failures[:5])


def test_codecs_iterencode_and_iterdecode_give_the_corpus_back(kaviron):
    text = "\n".join(corpus_lines()[:500]) + "\n"
    for codec in ("tscii", "kaviron-glyph"):
        pieces = [text[i : i + 97] for i in range(0, len(text), 97)]
        encoded = b"".join(codecs.iterencode(pieces, codec))
        assert encoded == text.encode(codec)
        chunks = [encoded[i : i + 89] for i in range(0, len(encoded), 89)]
        assert "".join(codecs.iterdecode(chunks, codec)) == encoded.decode(codec)
