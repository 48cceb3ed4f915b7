#!/usr/bin/python3
"""The committed KAVIRON.TTF and its check values are what font/build_font.py builds.

Rebuilds both into a scratch directory and compares them byte for byte, so
an edit to the font's sources without a rebuild, or a build that depends on
the clock, shows up here. Exit status: 0 same, 1 different, 77 when a tool
the build needs is missing.
"""

import importlib.util
import pathlib
import shutil
import subprocess
import sys
import tempfile

SKIP = 77
ROOT = pathlib.Path(__file__).resolve().parent.parent


def main():
    for module, package in (("fontTools", "python3-fonttools"),
                            ("booleanOperations", "python3-booleanoperations")):
        if importlib.util.find_spec(module) is None:
            print("SKIP: %s is not installed" % package)
            return SKIP
    if shutil.which("hb-shape") is None:
        print("SKIP: hb-shape is not installed (libharfbuzz-bin)")
        return SKIP
    if not pathlib.Path("/usr/share/fonts/truetype/noto/NotoSansTamil-Regular.ttf").exists():
        print("SKIP: fonts-noto-core is not installed")
        return SKIP

    committed = {"KAVIRON.TTF": ROOT / "font" / "KAVIRON.TTF",
                 "font_check_values.h": ROOT / "app" / "font_check_values.h"}
    with tempfile.TemporaryDirectory(prefix="kaviron_font_build_") as tmp:
        built = {name: pathlib.Path(tmp) / name for name in committed}
        subprocess.run([sys.executable, str(ROOT / "font" / "build_font.py"),
                        "--font", str(built["KAVIRON.TTF"]),
                        "--header", str(built["font_check_values.h"])],
                       check=True, capture_output=True)
        stale = [name for name in committed
                 if built[name].read_bytes() != committed[name].read_bytes()]
    for name in stale:
        print("FAIL: %s differs from what font/build_font.py builds; rebuild and commit it" % name)
    return 1 if stale else 0


if __name__ == "__main__":
    sys.exit(main())
