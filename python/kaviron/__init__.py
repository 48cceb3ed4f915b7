"""Tamil text between its representations: Unicode, TSCII, the KAVIRON glyph
font, the Mylai, typewriter and C-DAC font encodings, and the romanized
schemes, with the converters of the kaviron program.

    >>> import kaviron
    >>> kaviron.convert("வணக்கம்", "unicode", "tscii")
    b'\\xc5\\xbd\\xec\\xb8\\xf5'
    >>> b"\\xc5\\xbd\\xec\\xb8\\xf5".decode("tscii")
    'வணக்கம்'

    >>> kaviron.detect(kaviron.convert("வணக்கம் தமிழ் நாடு", "unicode", "tscii")).format
    'tscii'

Importing the package registers a codec for every format but Unicode (see
codec_names()), so bytes.decode, str.encode, open() and codecs.iterdecode
speak them.  kaviron.dask converts many files, or one large file, on a Dask
cluster.
"""
import collections
import os

from . import _kaviron
from ._kaviron import Converter

__all__ = [
    "ConversionError", "Converter", "Detection", "Format", "codec_names", "convert", "convert_file", "detect", "formats",
    "open",
]

Format = collections.namedtuple("Format", "code name aliases description reads writes")
Format.__doc__ = "A text format: its code and name (as on the command line), and whether it is read and written."


def formats():
    """Every format, in code order, as Format tuples."""
    return [Format(*f) for f in _kaviron.formats()]


def convert(data, source, target, style="modern", errors="strict"):
    """Converts a whole text from format `source` to format `target`.

    Formats are named as on the command line ("unicode", "tscii", "mylai",
    "kaviron", ...) or given by code.  Unicode text is str in and str out
    (UTF-8 bytes are accepted too); every other format is bytes.  `style`
    ("modern", "old", "proposed") chooses the spelling of glyph-font text.

    errors="strict" raises UnicodeDecodeError for invalid UTF-8 and
    UnicodeEncodeError for a character the target cannot hold, naming where
    (the command line's --strict); "replace" reads invalid UTF-8 as U+FFFD
    and writes "?" or an ASCII look-alike ("--" for an em dash) for what the
    target cannot hold (--lenient); "ignore" leaves both out.
    A bad format or style name raises ValueError.
    """
    return _kaviron.convert(data, source, target, style, errors)


Detection = collections.namedtuple("Detection", "format confidence runner_up runner_up_confidence")
Detection.__doc__ = """Which format a text is in: the likeliest format's name (or "not-tamil"),
how sure that is (0 to 1), and the next likeliest with its confidence (None
for a text with nothing to judge, which is "not-tamil" with confidence 0)."""


def detect(data):
    """Which format a text is in, as `kaviron --detect` judges a file holding it.

    `data` is bytes (or any bytes-like object) or a str, taken as its UTF-8.
    Only the first 64 KiB count.  Returns a Detection; convert with
    d.format when d.confidence is high enough (the command line's -f auto
    wants 0.9).  Never raises for any bytes.
    """
    return Detection(*_kaviron.detect(data))


class ConversionError(OSError, ValueError):
    """A file that could not be converted; the message names the file and the cause."""


def convert_file(input, output, source, target, style="modern", errors="strict"):
    """Converts file `input` into file `output` as the command line does.

    The text streams through in flat memory, and `output` is replaced only
    once the whole text was converted and written.  errors="strict" is the
    command line with --strict, "replace" with --lenient, and "ignore" drops
    the characters the target cannot hold.  Returns the warnings (characters
    written as "?", invalid UTF-8 read as U+FFFD); raises ConversionError.
    """
    ok, messages = _kaviron.convert_file(os.fspath(input), os.fspath(output), source, target, style, errors)
    if not ok:
        raise ConversionError("; ".join(messages) or f"{os.fspath(input)}: not converted")
    return messages


from . import codecs as _codecs  # noqa: E402  (registers the codecs)

codec_names = _codecs.codec_names
open = _codecs.open_text
