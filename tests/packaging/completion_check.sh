#!/usr/bin/env bash
# The bash completion, sourced into a plain bash and called the way bash
# calls it (COMP_WORDS, COMP_CWORD, then the function with the command, the
# word and the word before it); each case checks COMPREPLY whole.
set -u
program=$(realpath -- "${1:?usage: completion_check.sh PROGRAM SCRIPT}")
script=$(realpath -- "${2:?usage: completion_check.sh PROGRAM SCRIPT}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A folder to complete names in, and the program on PATH as "kaviron".
mkdir -p "$work/tree/in dir" "$work/tree/out" "$work/bin" "$work/empty"
touch "$work/tree/input one.txt" "$work/tree/input2.txt" "$work/tree/notes.md"
ln -s "$program" "$work/bin/kaviron"

# Prints COMPREPLY, one per line, for a command line given as words;
# the last word is the one being completed.
cat >"$work/complete.sh" <<'SH'
source "$1"
shift
COMP_WORDS=("$@")
COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
_kaviron "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]:-}"
((${#COMPREPLY[@]})) && printf '%s\n' "${COMPREPLY[@]}"
SH

failures=0
search_path="$work/bin:$PATH"
check() {
  local expected=$1
  shift
  local got
  got=$(cd "$work/tree" && PATH="$search_path" "$BASH" --norc --noprofile "$work/complete.sh" "$script" "$@" 2>&1 | sort | paste -sd '|')
  if [ "$got" != "$expected" ]; then
    echo "FAIL: $* => '$got', expected '$expected'"
    failures=$((failures + 1))
  fi
}

formats=$("$program" --list-formats | awk '{ print $1 }' | sort | paste -sd '|')
m_formats=$("$program" --list-formats | awk '$1 ~ /^m/ { print $1 }' | sort | paste -sd '|')
[ "$m_formats" = "madurai|mylai" ] || echo "FAIL: --list-formats starts other formats with m: $m_formats"

check "madurai|mylai" kaviron -f m
check "madurai|mylai" "$program" -f m
check "madurai|mylai" kaviron -f unicode -t m
check "tab|tam|tscii|typewriter" kaviron --to t
check "bamini" kaviron -t ba
check "unicode|university" kaviron --from unicode --to u
check "$formats" kaviron -t ""
# -f also takes auto, as its usage says ("-f FROM|auto"); -t does not.
check "auto|$formats" kaviron -f ""
check "auto" kaviron --from a
check "--from=auto" kaviron --from=a
check "" kaviron -t a
check "modern|old|proposed" kaviron -s ""
check "proposed" kaviron --style p
check "--from=nelvi" kaviron --from=n
check "nelvi" kaviron --from = n
check "modern|old|proposed" kaviron --style = ""
check "--strict" kaviron --str
check "--to|--to-clipboard|--to-font" kaviron -f nelvi --to
# A font for documents: what follows the "=" of NAME=FORMAT is a format.
check "OldFace=madurai|OldFace=mylai" kaviron -f mylai -t unicode --font OldFace=m
check "" kaviron -j ""
check "" kaviron --to-font ""
check "in dir|out" kaviron -f tscii -t unicode -d ""
check "in dir|input one.txt|input2.txt" kaviron -f tscii -t unicode in
check "input one.txt|input2.txt" kaviron -o inp
check "in dir|input one.txt|input2.txt" kaviron 820 in
# A command that cannot be run asks the kaviron on PATH, and with none there
# offers nothing (and says nothing).
check "madurai|mylai" ./not-a-program -f m
search_path="$work/empty"
check "" kaviron -f m
check "" kaviron --st
search_path="$work/bin:$PATH"
# Every option --help names is offered after a lone dash.
expected=$("$program" --help | grep -oE '(^|[][ (|,])--?[A-Za-z][-A-Za-z]*' | sed 's/^[][ (|,]//' | sort -u | paste -sd '|')
check "$expected" kaviron -

# Sourcing registers the function for the command.
registered=$(bash --norc --noprofile -c "source '$script'; complete -p kaviron")
[ "$registered" = "complete -F _kaviron kaviron" ] || { echo "FAIL: registered as: $registered"; failures=$((failures + 1)); }

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "every completion case passed"
