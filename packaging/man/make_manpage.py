#!/usr/bin/env python3
"""Writes the manual page kaviron(1) from its template and the program itself.

The synopsis comes from the usage lines of `kaviron --help`, the OPTIONS
section from its "Options:" list, the FORMATS list from `kaviron
--list-formats` and the version from `kaviron --version`, so the page names
exactly what the program it is built with takes.  A layout of --help that this
script cannot read stops the build instead of leaving a section empty.

    make_manpage.py PROGRAM TEMPLATE OUTPUT --pkgdatadir DIR --datadir DIR

The date is taken from SOURCE_DATE_EPOCH when it is set (package builds) and
left out otherwise, so two builds of one source give the same page.
"""

import argparse
import os
import re
import subprocess
import sys
import time

USAGE_COMMENT = re.compile(r"\s{2,}\(.*\)\s*$")
SYNOPSIS_TOKEN = re.compile(r"\s+|\[|\]|\||[^\s\[\]|]+")
WORD_PIECE = re.compile(r"[A-Z][A-Z0-9_]*|[a-z][-a-z0-9]*|\.\.\.|.")
OPTION_ENTRY = re.compile(r"^( {2,9})(-\S.*?)(?: {2,}(\S.*))?$")
FORMAT_LINE = re.compile(r"^(\S+)\s+(\d+)\s+(.*\S)\s*$")
PLACEHOLDER = re.compile(r"@[A-Z]+@")


class HelpLayoutError(Exception):
    pass


def run(program, option):
    result = subprocess.run([program, option], capture_output=True, text=True, check=False)
    if result.returncode != 0:
        raise HelpLayoutError(f"{program} {option} exited with {result.returncode}: {result.stderr.strip()}")
    return result.stdout


def roff_text(text):
    """Running text: backslashes escaped, the dashes of an option name (a
    word that starts with a dash) as minus signs so it reads as typed, and
    no line that roff would take for a request."""
    text = text.replace("\\", "\\e")
    text = re.sub(r"(?<![\w-])-+\w[\w-]*", lambda m: m.group(0).replace("-", "\\-"), text)
    if text.startswith((".", "'")):
        text = "\\&" + text
    return text


def option_name(name):
    # \% keeps roff from hyphenating inside an option name; it must open the
    # word, since inside one it marks a place to hyphenate instead.
    return "\\fB\\%" + name.replace("-", "\\-") + "\\fR"


def metavariable(word):
    """FILE... or NAME=FORMAT or modern: capitals are placeholders (italic),
    lower-case words are typed as shown (bold), anything else stays roman."""
    out = []
    for piece in WORD_PIECE.findall(word):
        if piece[0].isupper():
            out.append("\\fI" + piece + "\\fR")
        elif piece[0].islower():
            out.append("\\fB" + piece.replace("-", "\\-") + "\\fR")
        else:
            out.append(roff_text(piece))
    return "".join(out)


def synopsis_words(text):
    """One synopsis line in roff: options bold, placeholders italic, and the
    blanks inside brackets unbreakable so an optional part stays on one line."""
    out = []
    depth = 0
    for token in SYNOPSIS_TOKEN.findall(text):
        if token.isspace():
            out.append("\\~" if depth > 0 else " ")
        elif token == "[":
            depth += 1
            out.append(token)
        elif token == "]":
            depth -= 1
            out.append(token)
        elif token == "|":
            out.append(token)
        elif token.startswith("-"):
            name, eq, value = token.partition("=")
            out.append(option_name(name).replace("\\%", "") + ("=" + metavariable(value) if eq else ""))
        else:
            out.append(metavariable(token))
    # Each word that the blanks leave whole opens with \% (see option_name).
    return "\\%" + re.sub(r"( |\\~)", r"\1\\%", "".join(out).strip())


def parse_usage(help_text):
    """The command forms of the usage lines: "usage: kaviron ..." and each
    further line that starts with the program's name begin a form; deeper
    indented lines continue it."""
    lines = help_text.splitlines()
    start = next((i for i, line in enumerate(lines) if line.startswith("usage:")), None)
    if start is None:
        raise HelpLayoutError("--help has no line starting with 'usage:'")
    forms = []
    for line in lines[start:]:
        if not line.strip():
            break
        line = USAGE_COMMENT.sub("", line.removeprefix("usage:")).strip()
        if line.startswith("kaviron"):
            forms.append(line.removeprefix("kaviron").strip())
        elif forms:
            forms[-1] += " " + line
        else:
            raise HelpLayoutError(f"usage line before any command form: {line!r}")
    return forms


def parse_options(help_text):
    """(names, argument, text) for each entry of the "Options:" block."""
    lines = help_text.splitlines()
    try:
        start = lines.index("Options:") + 1
    except ValueError:
        raise HelpLayoutError("--help has no 'Options:' line") from None
    entries = []
    for line in lines[start:]:
        if not line.strip():
            break
        entry = OPTION_ENTRY.match(line)
        if entry:
            words = entry.group(2).split()
            names = [w.rstrip(",") for w in words if w.startswith("-")]
            argument = " ".join(w for w in words if not w.startswith("-"))
            entries.append([names, argument, entry.group(3) or ""])
        elif entries and line.startswith(" " * 10):
            entries[-1][2] = (entries[-1][2] + " " + line.strip()).strip()
        else:
            raise HelpLayoutError(f"cannot read this line of the option list: {line!r}")
    return entries


def parse_formats(listing):
    formats = []
    for line in listing.splitlines():
        match = FORMAT_LINE.match(line)
        if not match:
            raise HelpLayoutError(f"cannot read this line of --list-formats: {line!r}")
        formats.append(match.groups())
    return formats


def synopsis_section(forms):
    blocks = []
    for form in forms:
        blocks.append(".SY kaviron\n" + synopsis_words(form) + "\n.YS")
    return "\n".join(blocks)


def options_section(entries):
    blocks = []
    for names, argument, text in entries:
        head = ", ".join(option_name(n) for n in names)
        if argument:
            head += " " + metavariable(argument)
        blocks.append(".TP\n" + head + "\n" + roff_text(text) if text else ".TP\n" + head)
    return "\n".join(blocks)


def formats_section(formats):
    return "\n".join(f".TP\n\\fB{name}\\fR ({code})\n{roff_text(text)}" for name, code, text in formats)


def manual_page(template, program, pkgdatadir, datadir, date):
    help_text = run(program, "--help")
    forms = parse_usage(help_text)
    entries = parse_options(help_text)
    formats = parse_formats(run(program, "--list-formats"))
    version = run(program, "--version").split()
    if not forms or not entries or not formats or len(version) != 2:
        raise HelpLayoutError("an empty usage, option list, format list or version")
    values = {
        "@SYNOPSIS@": synopsis_section(forms),
        "@OPTIONS@": options_section(entries),
        "@FORMATS@": formats_section(formats),
        "@VERSION@": version[1],
        "@DATE@": date,
        "@PKGDATADIR@": pkgdatadir,
        "@DATADIR@": datadir,
    }
    page = PLACEHOLDER.sub(lambda m: values.get(m.group(0), m.group(0)), template)
    left = PLACEHOLDER.findall(page)
    if left:
        raise HelpLayoutError(f"the template has places nobody fills: {sorted(set(left))}")
    return page


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("program")
    parser.add_argument("template")
    parser.add_argument("output")
    parser.add_argument("--pkgdatadir", required=True, help="where the font and help are installed")
    parser.add_argument("--datadir", required=True, help="where the desktop entry is installed")
    args = parser.parse_args()
    epoch = os.environ.get("SOURCE_DATE_EPOCH")
    date = time.strftime("%Y-%m-%d", time.gmtime(int(epoch))) if epoch else ""
    with open(args.template, encoding="utf-8") as f:
        template = f.read()
    try:
        page = manual_page(template, args.program, args.pkgdatadir, args.datadir, date)
    except HelpLayoutError as e:
        sys.exit(f"make_manpage.py: {e}")
    partial = args.output + ".tmp"
    with open(partial, "w", encoding="utf-8") as f:
        f.write(page)
    os.replace(partial, args.output)


if __name__ == "__main__":
    main()
