"""The round-trip exceptions of tests/corpus_round_trip_test.cpp, read from
that file, so the Python codecs are held to the very rows that explain the
C++ round trips.

Each row names the targets it applies to, an ECMAScript pattern over the
UTF-8 text ({C}: any consonant, {S}: any vowel sign), and what a match
becomes: a replacement in regex_replace's format, or None for "what the
target's own reader makes of the matched bytes".
"""
import os
import re
from dataclasses import dataclass

from conftest import SOURCE_DIR

CPP_TEST = os.path.join(SOURCE_DIR, "tests", "corpus_round_trip_test.cpp")
FORMATS_H = os.path.join(SOURCE_DIR, "core", "formats.h")

SETS = {
    b"{C}": "(?:க|ங|ச|ஞ|ட|ண|த|ந|ப|ம|ய|ர|ல|வ|ழ|ள|ற|ன|ஷ|ஸ|ஜ|ஹ)".encode(),
    b"{S}": "(?:ா|ி|ீ|ு|ூ|ெ|ே|ை|ொ|ோ|ௌ)".encode(),
}


@dataclass
class Target:
    name: str
    bit: int
    format_code: int
    style: int


@dataclass
class Exception_:
    targets: int
    pattern: "re.Pattern[bytes]"
    becomes: "bytes | None"
    reason: str


_LITERAL = re.compile(rb'"((?:[^"\\]|\\.)*)"')


def _unescape(body):
    """The bytes of a C++ string literal's body (UTF-8 source)."""
    out = bytearray()
    i = 0
    while i < len(body):
        c = body[i : i + 1]
        if c != b"\\":
            out += c
            i += 1
            continue
        e = body[i + 1 : i + 2]
        if e == b"x":
            m = re.match(rb"[0-9A-Fa-f]+", body[i + 2 :])
            out.append(int(m.group(), 16))
            i += 2 + len(m.group())
        else:
            out += {b"n": b"\n", b"t": b"\t", b"\\": b"\\", b'"': b'"', b"'": b"'"}[e]
            i += 2
    return bytes(out)


def _strings(text):
    """Adjacent literals joined, as the compiler joins them."""
    return _unescape(b"".join(m.group(1) for m in _LITERAL.finditer(text)))


def _block(source, opening):
    start = source.index(opening) + len(opening)
    return source[start : source.index(b"\n};", start)]


def _rows(block):
    """The {...} rows of a table, split at their top-level commas."""
    rows, depth, current, in_string, escaped = [], 0, b"", False, False
    for ch in block:
        c = bytes([ch])
        if in_string:
            current += c
            in_string = not (c == b'"' and not escaped)
            escaped = c == b"\\" and not escaped
            continue
        if c == b'"':
            in_string, escaped = True, False
            current += c
        elif c == b"{":
            depth += 1
            if depth == 1:
                current = b""
                continue
            current += c
        elif c == b"}":
            depth -= 1
            if depth == 0:
                rows.append(current)
                continue
            current += c
        elif depth >= 1:
            current += c
    return [_split_fields(r) for r in rows]


def _split_fields(row):
    fields, current, in_string, escaped = [], b"", False, False
    for ch in row:
        c = bytes([ch])
        if in_string:
            in_string = not (c == b'"' and not escaped)
            escaped = c == b"\\" and not escaped
        elif c == b'"':
            in_string, escaped = True, False
        elif c == b",":
            fields.append(current.strip())
            current = b""
            continue
        current += c
    if current.strip():
        fields.append(current.strip())
    return fields


def _constants():
    values = {}
    with open(FORMATS_H, "rb") as f:
        for name, value in re.findall(rb"constexpr \w+ (\w+) = (\d+);", f.read()):
            values[name.decode()] = int(value)
    return values


def load():
    """(targets, exceptions) as the C++ test declares them."""
    with open(CPP_TEST, "rb") as f:
        source = f.read()
    bits = {name.decode(): 1 << int(shift) for name, shift in re.findall(rb"(\w+) = 1u << (\d+)", source)}
    for name, expr in re.findall(rb"constexpr unsigned (\w+) = ([\w |]+);", source):
        bits[name.decode()] = 0
        for part in expr.split(b"|"):
            bits[name.decode()] |= bits[part.strip().decode()]

    def mask(expr):
        value = 0
        for part in expr.split(b"|"):
            value |= bits[part.strip().decode()]
        return value

    constants = _constants()
    targets = [
        Target(_strings(name).decode(), mask(bit), constants[fmt.decode()], constants[style.decode()])
        for name, bit, fmt, style in _rows(_block(source, b"constexpr Target TARGETS[] = {"))
    ]
    exceptions = []
    for fields in _rows(_block(source, b"const Exception EXCEPTIONS[] = {")):
        targets_expr, pattern, becomes, reason = fields[0], fields[1], fields[2], fields[3:]
        pattern_bytes = _strings(pattern)
        for placeholder, alternatives in SETS.items():
            pattern_bytes = pattern_bytes.replace(placeholder, alternatives)
        exceptions.append(
            Exception_(
                mask(targets_expr),
                re.compile(pattern_bytes),
                None if becomes == b"nullptr" else _strings(becomes),
                _strings(b",".join(reason)).decode(),
            )
        )
    return targets, exceptions


def expand(template, match):
    """regex_replace's format: $1 .. $9 and $& for the groups."""

    def group(m):
        key = m.group(1)
        return match.group(0) if key == b"&" else (match.group(int(key)) or b"")

    return re.sub(rb"\$(\d|&)", group, template)
