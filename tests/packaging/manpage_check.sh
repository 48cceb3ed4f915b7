#!/usr/bin/env bash
# The built manual page against the built program: it renders without a
# warning, its OPTIONS name every option --help names, its FORMATS every
# format --list-formats lists with its code, and its examples run.
set -u
program=$(realpath -- "${1:?usage: manpage_check.sh PROGRAM PAGE}")
page=${2:?usage: manpage_check.sh PROGRAM PAGE}
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Rendered as a reader sees it, in plain ASCII so options read as typed.
LC_ALL=C MANWIDTH=80 man --warnings -l "$page" >"$work/page.txt" 2>"$work/warnings"
rc=$?
[ "$rc" -eq 0 ] || fail "man exited with $rc"
[ -s "$work/warnings" ] && fail "man --warnings: $(cat "$work/warnings")"
groff -man -ww -z "$page" 2>"$work/groff-warnings"
[ -s "$work/groff-warnings" ] && fail "groff -ww: $(cat "$work/groff-warnings")"
col -bx <"$work/page.txt" >"$work/plain.txt"

# The body of one section: from its heading to the next heading.
section() { awk -v name="$1" '/^[A-Z]/ { inside = ($0 == name); next } inside' "$work/plain.txt"; }

for heading in NAME SYNOPSIS DESCRIPTION OPTIONS FORMATS "EXIT STATUS" ENVIRONMENT FILES EXAMPLES BUGS; do
  [ -n "$(section "$heading")" ] || fail "no section $heading"
done
for variable in KAVIRON_CLIPBOARD KAVIRON_WINDIR; do
  section ENVIRONMENT | grep -qw -- "$variable" || fail "ENVIRONMENT does not name $variable"
done

# Every option named anywhere in --help, each a word of its own in OPTIONS.
help=$("$program" --help) || fail "$program --help failed"
options=$(grep -oE '(^|[][ (|,])--?[A-Za-z][-A-Za-z]*' <<<"$help" | sed 's/^[][ (|,]//' | sort -u)
[ "$(wc -l <<<"$options")" -ge 10 ] || fail "found only these options in --help: $options"
section OPTIONS >"$work/options.txt"
for option in $options; do
  grep -qE -- "(^|[^-[:alnum:]])$option([^-[:alnum:]]|\$)" "$work/options.txt" || fail "OPTIONS does not name $option"
done

# Every format with its code.
formats=$("$program" --list-formats) || fail "$program --list-formats failed"
[ "$(wc -l <<<"$formats")" -ge 9 ] || fail "--list-formats lists only: $formats"
section FORMATS >"$work/formats.txt"
while read -r name code _; do
  grep -qE "^ +$name \($code\)\$" "$work/formats.txt" || fail "FORMATS does not list $name ($code)"
done <<<"$formats"

version=$("$program" --version | awk '{ print $2 }')
tail -n 1 "$work/plain.txt" | grep -qF "kaviron $version" || fail "the footer does not carry version $version"

# The examples, run in a folder that holds the files they name.  Lines that
# need a program not installed here are left out, and say so.
awk '/^\.EX/ { inside = 1; next } /^\.EE/ { inside = 0; print "#"; next } inside' "$page" |
  sed -e 's/\\-/-/g' -e "s/\\\\(aq/'/g" -e 's/\\e/\\/g' >"$work/examples.sh"
mkdir "$work/run" && cd "$work/run" || exit 1
printf 'vaNakkam.\n' >letter.txt
printf '\xe0\xae\xb5\xe0\xae\xa3\xe0\xae\x95\xe0\xaf\x8d\xe0\xae\x95\xe0\xae\xae\xe0\xaf\x8d\n' >page.txt
# Each example starts from romanized text on the clipboard.
fresh_clipboard() { rm -rf desktop-clipboard && mkdir desktop-clipboard && printf 'vaNakkam' >desktop-clipboard/CF_TEXT; }
ran=0
block=""
while IFS= read -r line; do
  if [ "$line" != "#" ]; then
    block+="$line"$'\n'
    continue
  fi
  needs=$(grep -oE '^(parallel|hadoop|spark-submit)\b' <<<"$block" | head -n 1)
  if [ -n "$needs" ] && ! command -v "$needs" >/dev/null; then
    echo "skipped (no $needs here): $(head -n 1 <<<"$block")"
  else
    fresh_clipboard
    out=$(PATH="$(dirname "$program"):$PATH" KAVIRON_CLIPBOARD="$work/run/desktop-clipboard" \
      bash -euo pipefail -c "$block" 2>&1 </dev/null) || fail "example failed: $block$out"
    ran=$((ran + 1))
  fi
  block=""
done <"$work/examples.sh"
[ "$ran" -ge 5 ] || fail "only $ran examples ran"
[ -s converted/letter.txt ] || fail "the -d example left no converted/letter.txt"

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "the page renders cleanly, names $(wc -l <<<"$options") options and $(wc -l <<<"$formats") formats; $ran examples ran"
