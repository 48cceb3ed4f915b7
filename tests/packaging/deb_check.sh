#!/usr/bin/env bash
# Builds the Debian packages with scripts/build-deb and checks them as a
# user would meet them: lintian reports no error; the dependencies were
# computed and apt could install them; the files sit where Debian looks for
# them; the unpacked program converts the sample as the build tree's program
# does and finds its font by itself; the unpacked Python module, imported by
# Debian's python3, converts it alike; the manual page passes the page
# check; bash and zsh load the completions from where the package puts them;
# dpkg installs and purges both packages, their maintainer scripts run,
# leaving nothing behind.
set -u
source_dir=$(realpath -- "${1:?usage: deb_check.sh SOURCE_DIR BUILD_PROGRAM OUTDIR}")
reference=$(realpath -- "${2:?usage: deb_check.sh SOURCE_DIR BUILD_PROGRAM OUTDIR}")
out=$(realpath -m -- "${3:?usage: deb_check.sh SOURCE_DIR BUILD_PROGRAM OUTDIR}")
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
finish() {
  if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s)"
    exit 1
  fi
  echo "the packages build, pass lintian, install, convert (program and module), find the font and purge cleanly"
  exit 0
}

bash "$source_dir/scripts/build-deb" "$out" >"$out.log" 2>&1 || {
  tail -n 40 "$out.log"
  fail "scripts/build-deb failed (whole log: $out.log)"
  finish
}
# One .deb of each package, from the one build.
only_deb() {
  local found
  mapfile -t found < <(ls "$out"/"$1"_*.deb 2>/dev/null)
  [ "${#found[@]}" -eq 1 ] || return 1
  echo "${found[0]}"
}
deb=$(only_deb kaviron) || { fail "expected one kaviron_*.deb in $out: $(ls "$out")"; finish; }
pydeb=$(only_deb python3-kaviron) || { fail "expected one python3-kaviron_*.deb in $out: $(ls "$out")"; finish; }
echo "built $deb and $pydeb"
for package in kaviron python3-kaviron; do
  only_deb "$package-dbgsym" >/dev/null || fail "no $package-dbgsym package: debhelper found no debugging symbols to keep"
done

# lintian: no errors; warnings and the rest are shown for the reader.
grep -E '^E: ' "$out/lintian.txt" && fail "lintian reports errors"
grep -E '^[WIPX]: ' "$out/lintian.txt"

# Dependencies come from dpkg-shlibdeps: the Qt and document libraries the
# program links.
depends=$(dpkg-deb -f "$deb" Depends)
depends_on=$(sed 's/ *([^)]*)//g; s/, */\n/g' <<<"$depends")
for library in libc6 libstdc++6 libqt6core6 libqt6widgets6 libzip4 libgumbo1 libpugixml1v5 libdeflate0; do
  grep -qxF "$library" <<<"$depends_on" || fail "Depends lacks $library: $depends"
done
# The module's: the interpreter its extension was built for (dh_python3)
# and the C++ runtime (dpkg-shlibdeps); Dask only suggested, for
# kaviron.dask.
depends=$(dpkg-deb -f "$pydeb" Depends)
depends_on=$(sed 's/ *([^)]*)//g; s/, */\n/g' <<<"$depends")
for dependency in python3 libc6 libstdc++6; do
  grep -qxF "$dependency" <<<"$depends_on" || fail "python3-kaviron's Depends lacks $dependency: $depends"
done
grep -q 'python3 (>= 3\.' <<<"$depends" || fail "python3-kaviron's Depends names no interpreter version: $depends"
grep -q 'dask' <<<"$depends" && fail "python3-kaviron depends on Dask: $depends"
dpkg-deb -f "$pydeb" Suggests | grep -qw python3-dask || fail "python3-kaviron does not suggest python3-dask"
apt-get -s -o Debug::NoLocking=1 install "$deb" "$pydeb" >"$out/apt-simulation.txt" 2>&1 &&
  grep -q '^Inst kaviron ' "$out/apt-simulation.txt" && grep -q '^Inst python3-kaviron ' "$out/apt-simulation.txt" ||
  fail "apt cannot install them: $(tail -n 5 "$out/apt-simulation.txt")"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tree=$work/tree
dpkg -x "$deb" "$tree" || { fail "dpkg -x failed"; finish; }
for f in usr/bin/kaviron usr/share/kaviron/FONTS/KAVIRON.TTF usr/share/kaviron/kaviron-help.html \
  usr/share/man/man1/kaviron.1.gz usr/share/bash-completion/completions/kaviron \
  usr/share/zsh/vendor-completions/_kaviron \
  usr/share/applications/kaviron.desktop usr/share/icons/hicolor/64x64/apps/kaviron.png \
  usr/share/icons/hicolor/scalable/apps/kaviron.svg usr/share/doc/kaviron/copyright \
  usr/share/doc/kaviron/changelog.gz; do
  [ -f "$tree/$f" ] || fail "the package has no $f"
done
cmp -s "$tree/usr/share/kaviron/FONTS/KAVIRON.TTF" "$source_dir/font/KAVIRON.TTF" || fail "the packaged font differs from font/KAVIRON.TTF"
file "$tree/usr/bin/kaviron" | grep -q 'stripped' && ! file "$tree/usr/bin/kaviron" | grep -q 'not stripped' ||
  fail "the program is not stripped: $(file "$tree/usr/bin/kaviron")"

# The unpacked program, with no hint where its data is and run from
# elsewhere, converts the sample through both command lines.  The
# three-character form checks the font first, so its output proves the
# font was found; a copy of the program away from its share/ directory
# shows that the check does look.
mkdir "$work/run" && cd "$work/run" || exit 1
sample=$source_dir/samples/vanakkam.txt
unset KAVIRON_WINDIR KAVIRON_CLIPBOARD
"$reference" -f nelvi -t kaviron "$sample" -o expected.kvr || fail "the build tree's program failed"
"$reference" -f nelvi -t unicode "$sample" -o expected.txt || fail "the build tree's program failed"
"$tree/usr/bin/kaviron" 820 "$sample" got.kvr 2>err.txt
rc=$?
[ "$rc" -eq 0 ] && [ ! -s err.txt ] || fail "kaviron 820 exited $rc: $(cat err.txt)"
cmp -s expected.kvr got.kvr || fail "kaviron 820 gave other bytes than the build tree's program"
"$tree/usr/bin/kaviron" -f nelvi -t unicode "$sample" -o got.txt 2>err.txt || fail "kaviron -f nelvi -t unicode: $(cat err.txt)"
cmp -s expected.txt got.txt || fail "kaviron -f nelvi -t unicode gave other text than the build tree's program"
mkdir -p "$work/alone/bin" && cp "$tree/usr/bin/kaviron" "$work/alone/bin/"
"$work/alone/bin/kaviron" 820 "$sample" alone.kvr 2>err.txt
rc=$?
[ "$rc" -eq 1 ] && grep -q 'Use Control Panel to Install KAVIRON.TTF' err.txt && [ ! -e alone.kvr ] ||
  fail "without its share/ directory the program did not miss its font (exit $rc): $(cat err.txt)"

# The packaged manual page: the page check against the packaged program, and
# the installed places in FILES.
gzip -dc "$tree/usr/share/man/man1/kaviron.1.gz" >"$work/kaviron.1"
bash "$source_dir/tests/packaging/manpage_check.sh" "$tree/usr/bin/kaviron" "$work/kaviron.1" || fail "the packaged manual page fails its check"
grep -q '^\.B /usr/share/kaviron/FONTS/KAVIRON.TTF$' "$work/kaviron.1" || fail "the manual page does not name /usr/share/kaviron/FONTS/KAVIRON.TTF"

# bash-completion finds the completion where the package puts it.
completed=$(XDG_DATA_DIRS="$tree/usr/share" PATH="$tree/usr/bin:$PATH" bash --norc --noprofile -c '
  source /usr/share/bash-completion/bash_completion
  __load_completion kaviron || exit 1
  COMP_WORDS=(kaviron -f m); COMP_CWORD=2
  _kaviron kaviron m -f
  printf "%s\n" "${COMPREPLY[@]}"' | sort | paste -sd ' ')
[ "$completed" = "madurai mylai" ] || fail "bash-completion's loader with the packaged script completes 'kaviron -f m' to '$completed'"

# zsh finds the completion on its own fpath's directory for it.
zsh -f "$source_dir/tests/packaging/zsh_completion_check.zsh" "$tree/usr/bin/kaviron" \
  "$tree/usr/share/zsh/vendor-completions" >"$work/zsh.txt" 2>&1 ||
  fail "the packaged zsh completion: $(cat "$work/zsh.txt")"

# The module, unpacked, where Debian's python3 looks for packages: the
# extension carries the interpreter's own suffix and is stripped, and
# imported from the tree it converts the sample as the program does, and
# its codecs read the program's TSCII.
pytree=$work/pytree
dpkg -x "$pydeb" "$pytree" || { fail "dpkg -x of python3-kaviron failed"; finish; }
packages=$pytree/usr/lib/python3/dist-packages
suffix=$(/usr/bin/python3 -c 'import sysconfig; print(sysconfig.get_config_var("EXT_SUFFIX"))')
for f in kaviron/__init__.py kaviron/codecs.py kaviron/dask.py "kaviron/_kaviron$suffix"; do
  [ -f "$packages/$f" ] || fail "python3-kaviron has no usr/lib/python3/dist-packages/$f: $(cd "$pytree" && find . -type f)"
done
[ -f "$pytree/usr/share/doc/python3-kaviron/copyright" ] || fail "python3-kaviron has no copyright file"
file "$packages/kaviron/_kaviron$suffix" | grep -q ', stripped' || fail "the extension is not stripped: $(file "$packages/kaviron/_kaviron$suffix")"
"$reference" -f nelvi -t tscii "$sample" -o expected.tsc || fail "the build tree's program failed"
(cd "$work" && PYTHONPATH=$packages /usr/bin/python3 - "$sample" "$work/run" "$packages" >"$work/python.txt" 2>&1 <<'PY') ||
import os, sys
import kaviron
import kaviron.dask

sample, run, packages = sys.argv[1:]
where = os.path.dirname(kaviron.__file__)
assert where == os.path.join(packages, "kaviron"), f"kaviron imported from {where}"
kaviron.convert_file(sample, os.path.join(run, "python.kvr"), "nelvi", "kaviron")
with open(sample, "rb") as f:
    text = kaviron.convert(f.read(), "nelvi", "unicode")
with open(os.path.join(run, "python.txt"), "w", encoding="utf-8", newline="") as f:
    f.write(text)
with open(os.path.join(run, "expected.tsc"), "rb") as f:
    assert f.read().decode("tscii") == text, "the tscii codec reads the program's TSCII otherwise"
PY
  fail "the packaged module: $(cat "$work/python.txt")"
cmp -s expected.kvr python.kvr || fail "kaviron.convert_file gave other bytes than the build tree's program"
cmp -s expected.txt python.txt || fail "kaviron.convert gave other text than the build tree's program"

# dpkg installs and purges both in a root of their own.  python3-kaviron's
# maintainer scripts (dh_python3's) run chrooted there, so the root gets a
# shell and the tools they call, copied with their libraries.  With no
# python3 in the root they compile nothing; the test compiles the module as
# py3compile would, and the purge must remove what that wrote.
root=$work/root
mkdir -p "$root/usr/bin" "$root/usr/lib" "$root/usr/lib64" "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
ln -s usr/bin "$root/bin" && ln -s usr/lib "$root/lib" && ln -s usr/lib64 "$root/lib64"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
# The scripts send output to /dev/null and xargs reads it: a plain empty
# file serves, where making the device would need more than a user namespace.
mkdir "$root/dev" && : >"$root/dev/null"
for tool in sh dpkg dpkg-query sed find xargs rm rmdir; do
  path=$(command -v "$tool") || { fail "no $tool to put in the root"; continue; }
  cp -L "$path" "$root/usr/bin/$tool"
  for library in $(ldd "$path" | awk '$2 == "=>" && $3 ~ /^\// { print $3 } $1 ~ /^\// { print $1 }'); do
    cp -L --parents "$library" "$root"
  done
done
(cd "$root" && find . | sort) >"$work/root-before.txt"
# Chrooting needs root, or a user namespace that maps the user to it.
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(unshare --map-root-user)
"${as_root[@]}" dpkg --root="$root" --force-depends -i "$deb" "$pydeb" >"$work/dpkg.txt" 2>&1 || fail "dpkg -i: $(cat "$work/dpkg.txt")"
[ -x "$root/usr/bin/kaviron" ] || fail "dpkg -i left no usr/bin/kaviron"
[ -f "$root/usr/lib/python3/dist-packages/kaviron/__init__.py" ] || fail "dpkg -i left no kaviron/__init__.py"
/usr/bin/python3 -m compileall -q "$root/usr/lib/python3/dist-packages/kaviron" >>"$work/dpkg.txt" 2>&1 &&
  [ -n "$(find "$root/usr/lib/python3/dist-packages/kaviron/__pycache__" -name '*.pyc')" ] ||
  fail "compiling the installed module: $(cat "$work/dpkg.txt")"
"${as_root[@]}" dpkg --root="$root" --purge python3-kaviron kaviron >>"$work/dpkg.txt" 2>&1 || fail "dpkg --purge: $(cat "$work/dpkg.txt")"
left=$(cd "$root" && find . | sort | comm -13 "$work/root-before.txt" - | grep -v '^\./var/lib/dpkg/')
[ -z "$left" ] || fail "purging left: $left"

finish
