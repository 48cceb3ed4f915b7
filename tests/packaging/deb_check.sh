#!/usr/bin/env bash
# Builds the Debian package with scripts/build-deb and checks it as a user
# would meet it: lintian reports no error; the dependencies were computed
# and apt could install them; the files sit where Debian looks for them; the
# unpacked program converts the sample as the build tree's program does and
# finds its font by itself; its manual page passes the page check; bash
# completion loads it from where bash-completion looks; dpkg installs and
# purges it leaving nothing behind.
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
  echo "the package builds, passes lintian, installs, converts, finds its font and purges cleanly"
  exit 0
}

bash "$source_dir/scripts/build-deb" "$out" >"$out.log" 2>&1 || {
  tail -n 40 "$out.log"
  fail "scripts/build-deb failed (whole log: $out.log)"
  finish
}
mapfile -t debs < <(ls "$out"/kaviron_*.deb)
[ "${#debs[@]}" -eq 1 ] || { fail "expected one kaviron_*.deb in $out, found: ${debs[*]}"; finish; }
deb=${debs[0]}
echo "built $deb"

# lintian: no errors; warnings and the rest are shown for the reader.
grep -E '^E: ' "$out/lintian.txt" && fail "lintian reports errors"
grep -E '^[WIPX]: ' "$out/lintian.txt"

# Dependencies come from dpkg-shlibdeps: the Qt libraries the program links.
depends=$(dpkg-deb -f "$deb" Depends)
depends_on=$(sed 's/ *([^)]*)//g; s/, */\n/g' <<<"$depends")
for library in libc6 libstdc++6 libqt6core6 libqt6widgets6; do
  grep -qxF "$library" <<<"$depends_on" || fail "Depends lacks $library: $depends"
done
apt-get -s -o Debug::NoLocking=1 install "$deb" >"$out/apt-simulation.txt" 2>&1 &&
  grep -q '^Inst kaviron ' "$out/apt-simulation.txt" ||
  fail "apt cannot install it: $(tail -n 5 "$out/apt-simulation.txt")"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tree=$work/tree
dpkg -x "$deb" "$tree" || { fail "dpkg -x failed"; finish; }
for f in usr/bin/kaviron usr/share/kaviron/FONTS/KAVIRON.TTF usr/share/kaviron/kaviron-help.html \
  usr/share/man/man1/kaviron.1.gz usr/share/bash-completion/completions/kaviron \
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

# dpkg installs and purges it in an empty root, leaving nothing behind.
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
dpkg --root="$root" --force-depends --force-not-root -i "$deb" >"$work/dpkg.txt" 2>&1 || fail "dpkg -i: $(cat "$work/dpkg.txt")"
[ -x "$root/usr/bin/kaviron" ] || fail "dpkg -i left no usr/bin/kaviron"
dpkg --root="$root" --force-not-root --purge kaviron >>"$work/dpkg.txt" 2>&1 || fail "dpkg --purge: $(cat "$work/dpkg.txt")"
left=$(cd "$root" && find . -mindepth 1 -not -path './var/lib/dpkg*' -not -path ./var -not -path ./var/lib)
[ -z "$left" ] || fail "purging left: $left"

finish
