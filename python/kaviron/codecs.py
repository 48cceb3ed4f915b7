"""Codecs for every format but Unicode, registered when kaviron is imported.

The names come from the format table: "tscii" (also "kaviron-tscii") and
"kaviron-NAME" for each other format, with the glyph font as
"kaviron-glyph" (its command-line name "kaviron" alone would read as the
program's).  Decoding turns the format's bytes into str; encoding turns str
into the format's bytes, for the formats that are written.

The incremental encoders and decoders, and the stream readers and writers,
carry the converters' state from one piece to the next, so a text in any
pieces gives what the whole text gives.  A stateful encoder must be told
where the text ends: encode(..., final=True), StreamWriter.reset() or
close().  Python's own open() never tells it when writing (CPython issue
gh-79792), which would leave the last characters unwritten; open files for
writing with kaviron.open() instead, which does.
"""
import builtins
import codecs
import collections
import io
import itertools
import warnings

from . import _kaviron

_ERRORS = ("strict", "replace", "ignore")
_UNICODE = "unicode"


def _codec_name(name):
    if name == "tscii":
        return "tscii"
    return "kaviron-glyph" if name == "kaviron" else "kaviron-" + name


def codec_names():
    """{codec name: format name} for every format that has a codec."""
    names = {}
    for code, name, aliases, description, reads, writes in _kaviron.formats():
        if name != _UNICODE:
            names[_codec_name(name)] = name
    return names


def _encode_errors(errors):
    if errors not in _ERRORS:
        codecs.lookup_error(errors)  # LookupError for a handler nobody registered
        raise ValueError(f"kaviron codecs handle errors='strict', 'replace' or 'ignore', not {errors!r}")
    return errors


def _decode_errors(errors):
    # Every byte of the 8-bit and romanized formats reads as something but
    # the bytes TAM, TAB and Bamini leave unused or uncertain (an error when
    # strict); another known handler is taken as strict, which hides nothing.
    if errors not in _ERRORS:
        codecs.lookup_error(errors)
        return "strict"
    return errors


def _renamed(error, codec):
    """The error under the codec's name, as Python's own codecs raise it."""
    if isinstance(error, (UnicodeEncodeError, UnicodeDecodeError)):
        error.encoding = codec
    return error


def _codec_info(codec, fmt, writes):
    def encode(text, errors="strict"):
        if not writes:
            raise UnicodeError(f"{codec} is read only: nothing writes {fmt} text")
        try:
            return _kaviron.convert(text, _UNICODE, fmt, "modern", _encode_errors(errors)), len(text)
        except UnicodeError as e:
            raise _renamed(e, codec) from None

    def decode(data, errors="strict"):
        return _kaviron.convert(data, fmt, _UNICODE, "modern", _decode_errors(errors)), len(data)

    class IncrementalEncoder(codecs.IncrementalEncoder):
        def __init__(self, errors="strict"):
            super().__init__(errors)
            if not writes:
                raise UnicodeError(f"{codec} is read only: nothing writes {fmt} text")
            self._converter = _kaviron.Converter(_UNICODE, fmt, "modern", _encode_errors(errors))
            self._unfinished = False

        def encode(self, text, final=False):
            try:
                out = self._converter.feed(text, final)
            except UnicodeError as e:
                self._unfinished = False
                raise _renamed(e, codec) from None
            self._unfinished = not final and (self._unfinished or bool(text))
            return out

        def reset(self):
            self._converter.reset()
            self._unfinished = False

        def getstate(self):
            return 0

        def setstate(self, state):
            self.reset()

        def __del__(self):
            if getattr(self, "_unfinished", False):
                warnings.warn(
                    f"a {codec} encoder was dropped before encode(..., final=True): the end of its text "
                    "was never written (write files with kaviron.open(), not open())",
                    RuntimeWarning,
                    stacklevel=2,
                )

    class IncrementalDecoder(codecs.IncrementalDecoder):
        # getstate() names a copy of the converters' state kept here, so
        # TextIOWrapper's tell() and seek() find their way back.
        _KEPT = 16384

        def __init__(self, errors="strict"):
            super().__init__(errors)
            self._converter = _kaviron.Converter(fmt, _UNICODE, "modern", _decode_errors(errors))
            self._states = collections.OrderedDict()
            self._numbers = itertools.count(1)
            self._state = 0  # the number of the current state's copy; 0: none yet
            self._fresh = True  # nothing read since the start or the last end of a text

        def decode(self, data, final=False):
            text = self._converter.feed(data, final)
            if final or data:
                self._state = 0
            self._fresh = final or (self._fresh and not data)
            return text

        def reset(self):
            self._converter.reset()
            self._fresh = True
            self._state = 0

        def getstate(self):
            if self._fresh:
                return (b"", 0)
            if self._state == 0:
                self._state = next(self._numbers)
                self._states[self._state] = self._converter.copy()
                if len(self._states) > self._KEPT:
                    self._states.popitem(last=False)
            return (b"", self._state)

        def setstate(self, state):
            pending, number = state
            if number == 0:
                self.reset()
            else:
                kept = self._states.get(number)
                if kept is None:
                    raise ValueError(f"{codec}: this position of the text is no longer known; start from the beginning")
                self._converter = kept.copy()
                self._fresh = False
                self._state = number
            if pending:
                self.decode(pending)

    class StreamWriter(codecs.StreamWriter):
        def __init__(self, stream, errors="strict"):
            super().__init__(stream, errors)
            self._encoder = IncrementalEncoder(errors)

        def encode(self, text, errors="strict"):
            return self._encoder.encode(text), len(text)

        def reset(self):
            """Writes the end of the text so far and starts afresh."""
            self.stream.write(self._encoder.encode("", final=True))

        def close(self):
            if not self.stream.closed:
                self.reset()
            self.stream.close()

        def __exit__(self, kind, value, tb):
            self.close()

    class StreamReader(codecs.StreamReader):
        def __init__(self, stream, errors="strict"):
            super().__init__(stream, errors)
            self._decoder = IncrementalDecoder(errors)
            self._ended = False

        def read(self, size=-1, chars=-1, firstline=False):
            # codecs.StreamReader.read decodes each block by itself and never
            # ends the text; this one carries the state and ends it at EOF.
            if self.linebuffer:
                self.charbuffer = "".join(self.linebuffer)
                self.linebuffer = None
            if chars < 0:
                chars = size
            while chars < 0 or len(self.charbuffer) < chars:
                if self._ended:
                    break
                data = self.stream.read() if size < 0 else self.stream.read(size)
                self._ended = not data
                self.charbuffer += self._decoder.decode(data, final=self._ended)
                if size >= 0 and chars < 0:
                    break
            if chars < 0:
                result, self.charbuffer = self.charbuffer, ""
            else:
                result, self.charbuffer = self.charbuffer[:chars], self.charbuffer[chars:]
            return result

        def reset(self):
            super().reset()
            self._decoder.reset()
            self._ended = False

    return codecs.CodecInfo(
        name=codec,
        encode=encode,
        decode=decode,
        incrementalencoder=IncrementalEncoder,
        incrementaldecoder=IncrementalDecoder,
        streamwriter=StreamWriter,
        streamreader=StreamReader,
    )


_INFOS = {}


def _search(name):
    key = name.lower().replace("_", "-").replace(" ", "-")
    if key == "kaviron-tscii":
        key = "tscii"
    if not _INFOS:
        for code, fname, aliases, description, reads, writes in _kaviron.formats():
            if fname != _UNICODE and reads:
                _INFOS[_codec_name(fname)] = _codec_info(_codec_name(fname), fname, writes)
    return _INFOS.get(key)


codecs.register(_search)


class _TextWriter(io.TextIOBase):
    """A text file written through an incremental encoder that is finished on close."""

    def __init__(self, binary, encoding, errors, newline):
        self._buffer = binary
        self._encoding = encoding
        self._errors = errors
        self._newline = newline if newline not in (None, "") else "\n"
        self._encoder = codecs.getincrementalencoder(encoding)(errors)

    encoding = property(lambda self: self._encoding)
    errors = property(lambda self: self._errors)
    buffer = property(lambda self: self._buffer)
    name = property(lambda self: getattr(self._buffer, "name", None))

    def writable(self):
        return True

    def write(self, text):
        self._checkClosed()
        if not isinstance(text, str):
            raise TypeError(f"write() argument must be str, not {type(text).__name__}")
        out = text.replace("\n", self._newline) if self._newline != "\n" else text
        self._buffer.write(self._encoder.encode(out))
        return len(text)

    def flush(self):
        self._checkClosed()
        self._buffer.flush()

    def fileno(self):
        return self._buffer.fileno()

    def close(self):
        if self.closed:
            return
        try:
            try:
                self._buffer.write(self._encoder.encode("", final=True))
            finally:
                super().close()  # flushes
        finally:
            self._buffer.close()


def open_text(file, mode="r", encoding=None, errors=None, newline=None, **kwargs):
    """open() that also finishes a kaviron encoder when a file written through it closes.

    Reading, and any encoding that is not one of kaviron's, is builtins.open.
    """
    is_ours = encoding is not None and codecs.lookup(encoding).name in codec_names()
    if not is_ours or "b" in mode or not any(m in mode for m in "wax"):
        return builtins.open(file, mode, encoding=encoding, errors=errors, newline=newline, **kwargs)
    if "+" in mode:
        raise ValueError(f"kaviron.open: a {encoding} file is opened for reading or for writing, not both")
    binary = builtins.open(file, mode.replace("t", "") + "b", **kwargs)
    return _TextWriter(binary, codecs.lookup(encoding).name, errors or "strict", newline)
