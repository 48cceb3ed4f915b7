#!/usr/bin/env python3
"""make_manpage.py against programs whose --help differs from today's: the
page must follow what the program prints (options and formats added later,
an entry whose names are too long for one line, values such as NAME=FORMAT)
and refuse a --help it cannot read rather than write an empty section.

    make_manpage_test.py PACKAGING_MAN_DIR TEMPLATE
"""

import os
import re
import subprocess
import sys
import tempfile
import textwrap
import unittest

sys.path.insert(0, sys.argv.pop(1))
TEMPLATE = sys.argv.pop(1)
import make_manpage  # noqa: E402

HELP = """\
usage: kaviron -f FROM -t TO [-s modern|old|proposed] [FILE...] [--font NAME=FORMAT]
               [--detect] [--json]
       kaviron --list-formats | --help | --version

Converts Tamil text between formats.

Options:
  -f, --from FORMAT       the format of the input, or auto
  -t, --to FORMAT         the format to write
      --font NAME=FORMAT  read text set in font NAME as FORMAT; a long
                          description that runs over two lines
      --to-font-with-a-long-name NAME
                          write runs in font NAME
      --detect            say which format a text is in
      --json              print --detect's answer as JSON
  -h, --help              show this help, then exit

Formats (--list-formats):
  mylai       Mylai font encoding
"""

FORMATS = """\
mylai         1  Mylai font encoding
unicode       5  Unicode text (UTF-8)
tam          10  TAM font encoding
bamini       12  Bamini font encoding \\ with a backslash
"""


def fake_program(directory, help_text, formats=FORMATS, version="kaviron 9.8.7"):
    """A program that answers --help, --list-formats and --version."""
    for name, text in (("help", help_text), ("formats", formats), ("version", version + "\n")):
        with open(os.path.join(directory, name), "w", encoding="utf-8") as f:
            f.write(text)
    path = os.path.join(directory, "kaviron")
    with open(path, "w", encoding="utf-8") as f:
        f.write(textwrap.dedent(f"""\
            #!/bin/sh
            case "$1" in
              --help) exec cat {directory}/help ;;
              --list-formats) exec cat {directory}/formats ;;
              --version) exec cat {directory}/version ;;
            esac
            exit 2
            """))
    os.chmod(path, 0o755)
    return path


def render(page, directory):
    """The page as man shows it in plain ASCII, and what man --warnings said."""
    path = os.path.join(directory, "kaviron.1")
    with open(path, "w", encoding="utf-8") as f:
        f.write(page)
    env = dict(os.environ, LC_ALL="C", MANWIDTH="100")
    shown = subprocess.run(["man", "--warnings", "-l", path], capture_output=True, text=True, env=env, check=True)
    plain = subprocess.run(["col", "-bx"], input=shown.stdout, capture_output=True, text=True, check=True).stdout
    return plain, shown.stderr


class MakeManpage(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        with open(TEMPLATE, encoding="utf-8") as f:
            self.template = f.read()

    def tearDown(self):
        self.dir.cleanup()

    def page(self, help_text, **kwargs):
        program = fake_program(self.dir.name, help_text, **kwargs)
        return make_manpage.manual_page(self.template, program, "/opt/share/kaviron", "/opt/share", "2026-01-02")

    def test_options_and_formats_added_to_the_program_appear(self):
        plain, warnings = render(self.page(HELP), self.dir.name)
        self.assertEqual(warnings, "")
        options = plain.split("\nOPTIONS\n", 1)[1].split("\nFORMATS\n", 1)[0]
        # A short head may share its line with the text, as man sets it.
        for head in ("-f, --from FORMAT", "--font NAME=FORMAT", "--to-font-with-a-long-name NAME", "--detect",
                     "--json", "-h, --help"):
            self.assertRegex(options, "(?m)^       " + re.escape(head) + "( |$)")
        self.assertIn("read text set in font NAME as FORMAT; a long description that runs over two lines",
                      " ".join(options.split()))
        self.assertIn("write runs in font NAME", options)
        formats = plain.split("\nFORMATS\n", 1)[1]
        for entry in ("mylai (1)", "unicode (5)", "tam (10)", "bamini (12)"):
            self.assertIn("\n       " + entry + "\n", formats)
        self.assertIn("Bamini font encoding \\ with a backslash", formats)
        synopsis = " ".join(plain.split("\nSYNOPSIS\n", 1)[1].split("\nDESCRIPTION\n", 1)[0].split())
        self.assertIn("[--font NAME=FORMAT] [--detect] [--json]", synopsis)
        self.assertIn("kaviron --list-formats | --help | --version", synopsis)

    def test_version_date_and_places_are_filled_in(self):
        page = self.page(HELP)
        self.assertIn('.TH KAVIRON 1 "2026-01-02" "kaviron 9.8.7"', page)
        self.assertIn("/opt/share/kaviron/FONTS/KAVIRON.TTF", page)
        self.assertNotRegex(page, r"@[A-Z]+@")

    def test_a_help_it_cannot_read_stops_the_build(self):
        cases = {
            "no usage": HELP.replace("usage:", "Usage:"),
            "no option list": HELP.replace("Options:", "Flags:"),
            "a stray line in the option list": HELP.replace("  -t, --to", "to format\n  -t, --to"),
        }
        for why, help_text in cases.items():
            with self.subTest(why):
                with self.assertRaises(make_manpage.HelpLayoutError):
                    self.page(help_text)
        with self.assertRaises(make_manpage.HelpLayoutError):
            self.page(HELP, formats="mylai one Mylai\n")
        with self.assertRaises(make_manpage.HelpLayoutError):
            self.page(HELP, formats="")

    def test_roff_text_keeps_words_and_escapes_what_roff_would_read(self):
        cases = [
            ("glyph-font text", "glyph-font text"),
            ("see -j N and --list-formats", "see \\-j N and \\-\\-list\\-formats"),
            ("a \\old command", "a \\eold command"),
            (".starts like a request", "\\&.starts like a request"),
            ("'also", "\\&'also"),
            ("U+FFFD (-)", "U+FFFD (-)"),
        ]
        for text, roff in cases:
            with self.subTest(text):
                self.assertEqual(make_manpage.roff_text(text), roff)


if __name__ == "__main__":
    unittest.main()
