"""Converting a corpus on a Dask cluster: many files, one task each, or one
large file cut at line ends into blocks converted side by side.

    from dask.distributed import Client
    import kaviron.dask
    client = Client("scheduler:8786")          # or none: Dask's default scheduler
    kaviron.dask.convert_files(paths, "unicode", "tscii", "out/", client=client)
    kaviron.dask.convert_large_file("corpus.txt", "corpus.tscii", "unicode", "tscii", client=client)

Every worker needs the kaviron package and sight of the files (a shared
file system).  Each file goes through the program's own pipeline, so the
output is byte for byte what `kaviron -f SOURCE -t TARGET` writes.
"""
import os
import shutil
import tempfile

import dask

from . import _kaviron, convert_file

# Romanized text switches between Tamil and Latin with commands that hold
# across line ends, so a large file in these formats is not cut.
_ROMANIZED = frozenset({"university", "nelvi", "madurai"})
_READ_BLOCK = 1 << 20


def _format_name(fmt):
    for code, name, aliases, description, reads, writes in _kaviron.formats():
        if fmt in (code, name) or (isinstance(fmt, str) and fmt.lower() in [name] + aliases):
            return name
    raise ValueError(f"unknown format {fmt!r}")


def _run(tasks, client):
    if client is None:
        return list(dask.compute(*tasks))
    return client.gather(client.compute(tasks))


def convert_files(paths, source, target, out_dir, style="modern", errors="strict", client=None):
    """Converts every file of `paths` into `out_dir` under its own name, one
    task per file, on `client` (a dask.distributed Client) or Dask's default
    scheduler.  Returns the output paths, in the order of `paths`; raises
    kaviron.ConversionError for the first file that failed (the others are
    converted all the same)."""
    paths = [os.fspath(p) for p in paths]
    outputs = [os.path.join(os.fspath(out_dir), os.path.basename(p)) for p in paths]
    if len(set(outputs)) != len(outputs):
        raise ValueError("two input files have the same name, and would go to the same output file")
    tasks = [
        dask.delayed(convert_file, pure=False)(p, o, source, target, style, errors) for p, o in zip(paths, outputs)
    ]
    _run(tasks, client)
    return outputs


def line_end_cuts(path, block_size):
    """Offsets that cut the file into blocks of about `block_size` bytes, each
    ending just after a line end (the first offset is 0, the last the size)."""
    size = os.path.getsize(path)
    cuts = [0]
    with open(path, "rb") as f:
        while cuts[-1] + block_size < size:
            f.seek(cuts[-1] + block_size)
            at = f.tell()
            while True:
                chunk = f.read(1 << 16)
                if not chunk:
                    at = size
                    break
                i = chunk.find(b"\n")
                if i >= 0:
                    at += i + 1
                    break
                at += len(chunk)
            if at >= size:
                break
            cuts.append(at)
    cuts.append(size)
    return cuts


def _convert_block(path, start, end, part, source, target, style, errors):
    converter = _kaviron.Converter(source, target, style, errors, str_output=False)
    with open(path, "rb") as f, open(part, "wb") as out:
        f.seek(start)
        left = end - start
        while True:
            data = f.read(min(_READ_BLOCK, left))
            left -= len(data)
            out.write(converter.feed(data, final=left == 0 or not data))
            if left == 0 or not data:
                break
    return part


def convert_large_file(path, out_path, source, target, style="modern", errors="strict", block_size=64 << 20,
                       client=None):
    """Converts one large file into `out_path`, cut at line ends into blocks of
    about `block_size` bytes that are converted side by side.

    The converters carry nothing across a line end but a passage of Latin
    text, and in Unicode, TSCII and the font encodings such a passage writes
    the same bytes whether it goes on or starts afresh; so the blocks joined
    in order are what one run over the whole file writes.  Romanized text
    spells those passages with commands, so a file from or to a romanized
    format is converted in one block.  The output replaces `out_path` only
    once every block is done; error positions count from the block's start.
    """
    path = os.fspath(path)
    out_path = os.fspath(out_path)
    cuttable = not ({_format_name(source), _format_name(target)} & _ROMANIZED)
    cuts = line_end_cuts(path, block_size) if cuttable else [0, os.path.getsize(path)]
    out_dir = os.path.dirname(os.path.abspath(out_path))
    parts_dir = tempfile.mkdtemp(prefix=".kaviron-parts-", dir=out_dir)
    try:
        tasks = [
            dask.delayed(_convert_block, pure=False)(
                path, start, end, os.path.join(parts_dir, f"{k:06d}"), source, target, style, errors
            )
            for k, (start, end) in enumerate(zip(cuts, cuts[1:]))
        ]
        parts = _run(tasks, client)
        joined = os.path.join(parts_dir, "joined")
        with open(joined, "wb") as out:
            for part in parts:
                with open(part, "rb") as f:
                    shutil.copyfileobj(f, out, 1 << 20)
        os.replace(joined, out_path)
    finally:
        shutil.rmtree(parts_dir, ignore_errors=True)
    return out_path

