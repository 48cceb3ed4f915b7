"""kaviron.dask on a cluster of two local worker processes: the same bytes
as the program."""
import os

import pytest
from conftest import SAMPLE, corpus_lines, run_program


def program_output(path, source, target):
    code, out, err = run_program(["-f", source, "-t", target, str(path)])
    assert code == 0, err
    return out


@pytest.fixture(scope="module")
def corpus_files(tmp_path_factory, kaviron):
    """Unicode files of corpus lines, one with Latin passages across its line
    ends, and the same texts in TSCII and glyph-font bytes."""
    root = tmp_path_factory.mktemp("corpus")
    lines = corpus_lines()
    texts = {
        "names.txt": "\n".join(lines) + "\n",
        "mixed.txt": "".join(f"{line}\nLatin {k} é\n\n" for k, line in enumerate(lines[:3000])) + SAMPLE,
        "empty.txt": "",
        "short.txt": "வணக்கம்",
    }
    files = {}
    for fmt in ("unicode", "tscii", "kaviron"):
        folder = root / fmt
        folder.mkdir()
        files[fmt] = []
        for name, text in texts.items():
            path = folder / name
            path.write_bytes(text.encode() if fmt == "unicode" else kaviron.convert(text, "unicode", fmt, errors="replace"))
            files[fmt].append(path)
    return files


def test_files_on_two_workers_are_what_the_program_writes(dask_client, corpus_files, tmp_path):
    import kaviron.dask

    assert len(dask_client.scheduler_info()["workers"]) == 2
    for source, target in [("unicode", "tscii"), ("tscii", "unicode"), ("unicode", "nelvi"), ("kaviron", "mylai")]:
        out_dir = tmp_path / f"{source}-{target}"
        out_dir.mkdir()
        outputs = kaviron.dask.convert_files(
            corpus_files[source], source, target, out_dir, errors="replace", client=dask_client
        )
        assert [os.path.basename(o) for o in outputs] == [p.name for p in corpus_files[source]]
        for path, output in zip(corpus_files[source], outputs):
            with open(output, "rb") as f:
                assert f.read() == program_output(path, source, target), (source, target, path.name)
    assert sorted(os.listdir(tmp_path / "unicode-tscii")) == sorted(p.name for p in corpus_files["unicode"])


def test_a_failed_file_raises_and_leaves_no_output(dask_client, corpus_files, tmp_path):
    import kaviron
    import kaviron.dask

    mixed = [p for p in corpus_files["unicode"] if p.name == "mixed.txt"]
    with pytest.raises(kaviron.ConversionError, match="mixed.txt.*U\\+00E9"):
        kaviron.dask.convert_files(mixed, "unicode", "tscii", tmp_path, errors="strict", client=dask_client)
    assert os.listdir(tmp_path) == []


def test_one_large_file_cut_at_line_ends_is_what_the_program_writes(dask_client, corpus_files, tmp_path, kaviron):
    import kaviron.dask

    mixed = {fmt: next(p for p in paths if p.name == "mixed.txt") for fmt, paths in corpus_files.items()}
    writes = [f.name for f in kaviron.formats() if f.writes]
    cases = [("unicode", t) for t in writes] + [("tscii", t) for t in writes] + [("kaviron", "unicode")]
    for source, target in cases:
        out = tmp_path / f"{source}-{target}"
        assert len(kaviron.dask.line_end_cuts(mixed[source], 2048)) > 20
        kaviron.dask.convert_large_file(
            mixed[source], out, source, target, errors="replace", block_size=2048, client=dask_client
        )
        assert out.read_bytes() == program_output(mixed[source], source, target), (source, target)
    assert sorted(os.listdir(tmp_path)) == sorted(f"{s}-{t}" for s, t in cases)  # no parts left behind


def test_romanized_text_is_not_cut_because_its_blocks_would_differ(corpus_files, kaviron):
    import kaviron.dask

    path = next(p for p in corpus_files["unicode"] if p.name == "mixed.txt")
    data = path.read_bytes()
    cuts = kaviron.dask.line_end_cuts(path, 2048)
    for target in ("nelvi", "madurai"):
        blocks = b"".join(
            kaviron.convert(data[a:b], "unicode", target, errors="replace") for a, b in zip(cuts, cuts[1:])
        )
        assert blocks != program_output(path, "unicode", target)


def test_blocks_end_at_line_ends(corpus_files):
    import kaviron.dask

    path = next(p for p in corpus_files["unicode"] if p.name == "names.txt")
    data = path.read_bytes()
    cuts = kaviron.dask.line_end_cuts(path, 1000)
    assert cuts[0] == 0 and cuts[-1] == len(data) and cuts == sorted(set(cuts))
    assert all(data[c - 1 : c] == b"\n" for c in cuts[1:-1])
    assert all(b - a >= 1000 for a, b in zip(cuts, cuts[1:-1]))


def test_the_default_scheduler_needs_no_cluster(corpus_files, tmp_path):
    import kaviron.dask

    paths = corpus_files["unicode"]
    outputs = kaviron.dask.convert_files(paths, "unicode", "madurai", tmp_path, errors="replace")
    for path, output in zip(paths, outputs):
        with open(output, "rb") as f:
            assert f.read() == program_output(path, "unicode", "madurai")
