"""Incremental codecs, stream readers and writers and text files: a text in
any pieces gives what the whole text gives."""
import codecs
import gc
import io
import random
import warnings

import pytest
from conftest import SAMPLE, corpus_lines, corpus_text

SHORT = [line for line in SAMPLE.splitlines(keepends=True) if line.strip()] + [
    "க", "கெ", "க்ஷ்", "ஸ்ரீ", "கௌ", "a\nக", "அஆ", "கொ\n", "நாடு",
]


def codecs_of(kaviron, writable=False):
    names = kaviron.codec_names()
    writes = {f.name: f.writes for f in kaviron.formats()}
    return [c for c, fmt in names.items() if writes[fmt] or not writable]


def encoded(text, codec):
    """Bytes of the codec's format: written by it, or read-only formats given Madurai bytes."""
    try:
        return text.encode(codec, errors="replace")
    except UnicodeError:
        return text.encode("kaviron-madurai", errors="replace")


def decode_in_pieces(codec, data, cuts):
    d = codecs.getincrementaldecoder(codec)()
    bounds = [0, *cuts, len(data)]
    out = [d.decode(data[a:b]) for a, b in zip(bounds, bounds[1:])]
    return "".join(out) + d.decode(b"", final=True)


def encode_in_pieces(codec, text, cuts, errors="replace"):
    e = codecs.getincrementalencoder(codec)(errors)
    bounds = [0, *cuts, len(text)]
    out = [e.encode(text[a:b]) for a, b in zip(bounds, bounds[1:])]
    return b"".join(out) + e.encode("", final=True)


def test_decoding_short_texts_cut_at_every_offset_and_every_pair(kaviron):
    for codec in codecs_of(kaviron):
        for text in SHORT:
            data = encoded(text, codec)
            whole = data.decode(codec)
            for i in range(len(data) + 1):
                assert decode_in_pieces(codec, data, [i]) == whole, (codec, text, i)
            if len(data) <= 40:
                for i in range(len(data) + 1):
                    for j in range(i, len(data) + 1):
                        assert decode_in_pieces(codec, data, [i, j]) == whole, (codec, text, i, j)
            assert decode_in_pieces(codec, data, range(1, len(data))) == whole  # byte by byte


def test_encoding_short_texts_cut_at_every_offset(kaviron):
    for codec in codecs_of(kaviron, writable=True):
        for text in SHORT:
            whole = text.encode(codec, errors="replace")
            for i in range(len(text) + 1):
                assert encode_in_pieces(codec, text, [i]) == whole, (codec, text, i)
            assert encode_in_pieces(codec, text, range(1, len(text))) == whole


def test_long_texts_cut_at_random_offsets(kaviron):
    text = corpus_text()[:60000] + SAMPLE
    rng = random.Random(18)
    for codec in codecs_of(kaviron):
        data = encoded(text, codec)
        whole = data.decode(codec)
        for _ in range(3):
            cuts = sorted(rng.randrange(len(data) + 1) for _ in range(rng.choice([5, 200, 2000])))
            assert decode_in_pieces(codec, data, cuts) == whole, codec
        if codec in codecs_of(kaviron, writable=True):
            cuts = sorted(rng.randrange(len(text) + 1) for _ in range(500))
            assert encode_in_pieces(codec, text, cuts) == data, codec


def test_pieces_larger_than_the_blocks_inside(kaviron):
    text = corpus_text() * 2
    data = text.encode("tscii")
    cuts = [70000, 70001, 200000, 333333]
    assert decode_in_pieces("tscii", data, cuts) == text == data.decode("tscii")


def test_stream_reader_reads_whole_lines_and_pieces_alike(kaviron):
    text = "\n".join(corpus_lines()[:300]) + "\n" + SAMPLE
    for codec in codecs_of(kaviron):
        data = encoded(text, codec)
        whole = data.decode(codec)
        reader = codecs.getreader(codec)
        assert reader(io.BytesIO(data)).read() == whole
        assert "".join(reader(io.BytesIO(data))) == whole  # readline by readline
        r = reader(io.BytesIO(data))
        pieces = []
        while True:
            piece = r.read(37)
            if not piece:
                break
            pieces.append(piece)
        assert "".join(pieces) == whole, codec
        r = reader(io.BytesIO(data))
        assert "".join(iter(lambda: r.read(-1, 11), "")) == whole, codec


def test_stream_writer_finishes_its_text_on_reset_and_close(kaviron, tmp_path):
    text = SAMPLE * 3
    for codec in codecs_of(kaviron, writable=True):
        expected = text.encode(codec, errors="replace")
        sink = io.BytesIO()
        writer = codecs.getwriter(codec)(sink, "replace")
        for i in range(0, len(text), 7):
            writer.write(text[i : i + 7])
        writer.reset()
        assert sink.getvalue() == expected, codec
        path = tmp_path / codec
        with codecs.getwriter(codec)(open(path, "wb"), "replace") as writer:
            writer.writelines([text[:10], text[10:]])
        assert path.read_bytes() == expected, codec


def test_text_files_read_through_open(kaviron, tmp_path):
    text = "\n".join(corpus_lines()[:2000]) + "\n" + SAMPLE
    for codec in codecs_of(kaviron):
        data = encoded(text, codec)
        whole = data.decode(codec)
        path = tmp_path / codec
        path.write_bytes(data)
        with open(path, encoding=codec, newline="") as f:
            assert f.read() == whole
        with open(path, encoding=codec, newline="") as f:
            assert list(f) == list(io.StringIO(whole, newline=""))
        with open(path, encoding=codec) as f:
            assert f.read() == whole.replace("\r\n", "\n")


def test_tell_and_seek_in_text_files(kaviron, tmp_path):
    text = "\n".join(corpus_lines()[:3000]) + "\n"
    for codec in ("tscii", "kaviron-glyph", "kaviron-nelvi"):
        path = tmp_path / codec
        path.write_bytes(text.encode(codec, errors="replace"))
        whole = path.read_bytes().decode(codec)
        with open(path, encoding=codec, newline="") as f:
            marks = []
            consumed = 0
            for _ in range(12):
                for _ in range(250):
                    consumed += len(f.readline())
                marks.append((f.tell(), whole[consumed:]))
            for position, rest in reversed(marks):
                f.seek(position)
                assert f.read() == rest, codec


def test_kaviron_open_writes_the_whole_text(kaviron, tmp_path):
    text = SAMPLE * 5
    for codec in codecs_of(kaviron, writable=True):
        path = tmp_path / codec
        with kaviron.open(path, "w", encoding=codec, errors="replace") as f:
            for piece in text.split(" "):
                f.write(piece + " ")
        assert path.read_bytes() == (text + " ").encode(codec, errors="replace")
    with kaviron.open(tmp_path / "tscii", encoding="tscii", errors="replace") as f:
        assert f.read().startswith("வணக்கம்")


def test_an_encoder_dropped_unfinished_warns(kaviron, tmp_path):
    with pytest.warns(RuntimeWarning, match="never written"):
        f = open(tmp_path / "x", "w", encoding="kaviron-mylai")
        f.write("வணக்கம்")
        f.close()
        del f
        gc.collect()
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        e = codecs.getincrementalencoder("kaviron-mylai")()
        e.encode("வணக்கம்")
        e.encode("", final=True)
        del e
        gc.collect()


def test_strict_incremental_encoding_points_at_the_character(kaviron):
    for cut in range(1, 12):
        text = "தமிழ்\nab c é xy"
        e = codecs.getincrementalencoder("tscii")()
        with pytest.raises(UnicodeEncodeError) as caught:
            for piece in (text[:cut], text[cut:], ""):
                e.encode(piece, final=not piece)
        error = caught.value
        assert error.encoding == "tscii" and "line 2" in error.reason
        assert error.object[error.start : error.end] == "é" and error.object in text
        # Afterwards the encoder starts afresh.
        assert e.encode("க", final=True) == "க".encode("tscii")


def test_decoder_state_goes_back_to_where_it_was(kaviron):
    data = ("கெ" * 5 + "\n" + SAMPLE).encode("kaviron-glyph", errors="replace")
    whole = data.decode("kaviron-glyph")
    for cut in range(1, len(data), 3):
        d = codecs.getincrementaldecoder("kaviron-glyph")()
        first = d.decode(data[:cut])
        state = d.getstate()
        rest = d.decode(data[cut:], final=True)
        assert first + rest == whole
        d.setstate(state)
        assert d.decode(data[cut:], final=True) == rest
    d = codecs.getincrementaldecoder("kaviron-glyph")()
    assert d.getstate() == (b"", 0)


def test_read_only_formats_cannot_be_encoded(kaviron):
    with pytest.raises(UnicodeError, match="read only"):
        "x".encode("kaviron-university")
    assert b"vaNakkam".decode("kaviron-university") == kaviron.convert(b"vaNakkam", "university", "unicode")


def test_codec_names_are_found_in_any_spelling(kaviron):
    for name in ("tscii", "TSCII", "kaviron-tscii", "kaviron_glyph", "Kaviron-Mylai"):
        assert codecs.lookup(name).name in kaviron.codec_names()
    with pytest.raises(LookupError):
        codecs.lookup("kaviron-nothing")
