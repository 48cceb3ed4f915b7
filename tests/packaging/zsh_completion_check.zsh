#!/usr/bin/env zsh
# The zsh completion as a user meets it: an interactive zsh on a
# pseudo-terminal (zpty) whose compinit finds _kaviron in a directory on
# fpath, a command line typed, then Tab.  A wrapper around compadd records
# every word the completion offers (with what it keeps before the word, as
# "--from=" or "OldFace="); each case checks the offered words whole.
#
#   zsh_completion_check.zsh PROGRAM COMPLETION_DIR
emulate -R zsh
setopt extendedglob
zmodload zsh/zpty || { print "FAIL: no zsh/zpty module"; exit 1 }
program=${1:?usage: zsh_completion_check.zsh PROGRAM COMPLETION_DIR}
program=${program:A}
completions=${2:?usage: zsh_completion_check.zsh PROGRAM COMPLETION_DIR}
completions=${completions:A}
[[ -f $completions/_kaviron ]] || { print "FAIL: no _kaviron in $completions"; exit 1 }
work=$(mktemp -d) || exit 1
trap 'zpty -d shell 2>/dev/null; rm -rf $work' EXIT

# A folder to complete names in, and the program on PATH as "kaviron".
mkdir -p "$work/tree/in dir" $work/tree/out $work/bin $work/empty
touch "$work/tree/input one.txt" $work/tree/input2.txt $work/tree/notes.md
ln -s $program $work/bin/kaviron
record=$work/offered

# The shell under test.  Tab runs the completion system with two additions
# after it: nothing is listed or inserted (so each case starts from the line
# as typed) and a marker tells this script that completion is over.
cat >$work/setup.zsh <<SETUP
PS1='' RPS1='' PS2=''
unsetopt beep
fpath=(${(q)completions} \$fpath)
autoload -Uz compinit && compinit -u -D
cd ${(q)work}/tree
compadd() {
  # Calls that only ask which words would match are the completion's own.
  if [[ " \$* " == *' -'[OAD]' '* ]]; then
    builtin compadd "\$@"
    return
  fi
  local -a offered
  builtin compadd -A offered "\$@"
  (( \$#offered )) && print -rl -- "\${(@Q)offered/#/\$IPREFIX}" >>| ${(q)record}
  builtin compadd "\$@"
}
_check_done() { compstate[list]=''; compstate[insert]=''; print -n '<<''offered>>' }
_check_complete() { comppostfuncs=(_check_done); _main_complete }
zle -C check-complete complete-word _check_complete
bindkey '^I' check-complete
SETUP

zpty shell zsh -f -i || { print "FAIL: zpty could not start zsh"; exit 1 }
# Runs a command in the shell and waits for it.
run() {
  local output
  zpty -w shell $'\C-u'"$1; print -r -- '<<''ran>>'"
  zpty -r shell output '*<<ran>>*' || { print "FAIL: the shell ended while running $1"; exit 1 }
}
run "source ${(q)work}/setup.zsh"
run "PATH=${(q)work}/bin:\$PATH"

failures=0
# check EXPECTED LINE: the words offered for LINE, sorted, joined by "|".
check() {
  local expected=$1 line=$2 output got
  : >| $record
  zpty -w -n shell $'\C-u'"$line"$'\t'
  zpty -r shell output '*<<offered>>*' || { print "FAIL: the shell ended while completing '$line'"; exit 1 }
  got=${(j:|:)${(ou)${(f)"$(<$record)"}}}
  if [[ $got != $expected ]]; then
    print -r -- "FAIL: '$line' => '$got', expected '$expected'"
    (( failures++ ))
  fi
}

formats=${(j:|:)${(o)${(f)"$($program --list-formats | awk '{ print $1 }')"}}}
m_formats=${(j:|:)${(o)${(f)"$($program --list-formats | awk '$1 ~ /^m/ { print $1 }')"}}}
[[ $m_formats == "madurai|mylai" ]] || { print "FAIL: --list-formats starts other formats with m: $m_formats"; (( failures++ )) }

check "madurai|mylai" "kaviron -f m"
check "madurai|mylai" "$program -f m"
check "madurai|mylai" "kaviron -f unicode -t m"
check "tab|tam|tscii|typewriter" "kaviron --to t"
check "bamini" "kaviron -t ba"
check "unicode|university" "kaviron --from unicode --to u"
check "$formats" "kaviron -t "
check "auto|$formats" "kaviron -f "
check "auto" "kaviron -f a"
check "" "kaviron -t a"
check "modern|old|proposed" "kaviron -s "
check "proposed" "kaviron --style p"
check "--from=nelvi" "kaviron --from=n"
check "--style=modern|--style=old|--style=proposed" "kaviron --style="
check "--strict" "kaviron --str"
check "--to|--to-clipboard|--to-font" "kaviron -f nelvi --to"
# A font for documents: what follows the "=" of NAME=FORMAT is a format,
# and the option may be given again.
check "OldFace=madurai|OldFace=mylai" "kaviron -f mylai -t unicode --font OldFace=m"
check "--font" "kaviron -f mylai -t unicode --font A=mylai --fon"
check "" "kaviron -j "
check "" "kaviron --to-font "
check "in dir|out" "kaviron -f tscii -t unicode -d "
check "in dir|input one.txt|input2.txt" "kaviron -f tscii -t unicode in"
check "input one.txt|input2.txt" "kaviron -o inp"
check "in dir|input one.txt|input2.txt" "kaviron 820 in"
# An option given is not offered again, under either name.
check "--to-clipboard|--to-font" "kaviron -t unicode --to"
# Every option --help names is offered after a lone dash.
expected=${(j:|:)${(ou)${(f)"$($program --help | grep -oE '(^|[][ (|,])--?[A-Za-z][-A-Za-z]*' | sed 's/^[][ (|,]//')"}}}
check "$expected" "kaviron -"
# With no kaviron to ask, nothing is offered.
run "PATH=${(q)work}/empty"
check "" "kaviron -f m"
check "" "kaviron --st"

if (( failures )); then
  print "$failures failure(s)"
  exit 1
fi
print "every zsh completion case passed"
