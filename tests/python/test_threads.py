"""Threads convert side by side: the results are right, and a large
conversion lets other threads run while it works."""
import codecs
import sys
import threading
import time
from concurrent.futures import ThreadPoolExecutor

from conftest import SAMPLE, corpus_text


def test_threads_converting_at_once_get_what_one_thread_gets(kaviron):
    text = corpus_text() * 4 + SAMPLE
    jobs = [("unicode", target, style) for target in ("tscii", "kaviron", "mylai", "nelvi") for style in ("modern", "old")]
    expected = [kaviron.convert(text, s, t, style, errors="replace") for s, t, style in jobs]
    with ThreadPoolExecutor(max_workers=4) as pool:
        for _ in range(3):
            got = list(pool.map(lambda job: kaviron.convert(text, *job, errors="replace"), jobs))
            assert got == expected
    back = [kaviron.convert(out, t, "unicode", style) for (s, t, style), out in zip(jobs, expected)]
    with ThreadPoolExecutor(max_workers=4) as pool:
        assert list(pool.map(lambda job: kaviron.convert(job[1], job[0][1], "unicode", job[0][2]),
                             zip(jobs, expected))) == back


def test_threads_sharing_one_incremental_decoder_lose_nothing(kaviron):
    data = (corpus_text() * 2).encode("tscii")
    pieces = [data[i : i + 100000] for i in range(0, len(data), 100000)]
    decoder = codecs.getincrementaldecoder("tscii")()
    lock = threading.Lock()
    out = []

    def work(k):
        # The lock keeps the order; the decoder keeps itself whole whatever the threads do.
        with lock:
            out.append(decoder.decode(pieces[k]))

    with ThreadPoolExecutor(max_workers=3) as pool:
        list(pool.map(work, range(len(pieces))))
    assert "".join(out) + decoder.decode(b"", final=True) == data.decode("tscii")


def test_a_large_conversion_lets_other_threads_run(kaviron):
    text = corpus_text() * 80  # about 19 MB of UTF-8
    expected = kaviron.convert(text, "unicode", "tscii")
    started = threading.Event()
    finished = threading.Event()
    results = []

    def convert():
        started.set()
        for _ in range(3):
            results.append(kaviron.convert(text, "unicode", "tscii"))
        finished.set()

    # No thread is made to give the interpreter up on a timer now: it changes
    # hands only where a thread lets it go.  Were it held through the
    # conversions, this thread could not run again before they all ended.
    interval = sys.getswitchinterval()
    sys.setswitchinterval(1000.0)
    try:
        worker = threading.Thread(target=convert)
        worker.start()
        started.wait()
        turns = 0
        while not finished.is_set():
            turns += 1
            time.sleep(0)  # lets the worker have the interpreter back when it needs it
        worker.join()
    finally:
        sys.setswitchinterval(interval)
    assert turns > 0
    assert results == [expected] * 3
