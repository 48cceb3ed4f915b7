#!/usr/bin/env bash
# End to end through the real X clipboard: xclip copies romanized text,
# `kaviron 820` converts the clipboard in place, xclip reads the result;
# Unicode text goes there and back as itself.
#   x_clipboard_round_trip.sh PATH/TO/kaviron
# Exit 77 (skipped) when Xvfb or xclip is not installed.
set -euo pipefail
kaviron=$1
for tool in Xvfb xclip; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
xvfb_pid=
cleanup() {
  if [[ -n $xvfb_pid ]]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display and writes its number, then a newline, to fd 3
# once it accepts connections.
exec 3> >(cat >"$work/display")
# -noreset: the server would otherwise reset whenever its last client
# leaves, refusing whoever connects meanwhile.
Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 640x480x24 2>"$work/xvfb.log" &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 200); do grep -q . "$work/display" 2>/dev/null && break; sleep 0.05; done
display=$(head -n1 "$work/display" 2>/dev/null || true)
[[ -n $display ]] || { echo "Xvfb did not start:"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=":$display"
unset WAYLAND_DISPLAY KAVIRON_CLIPBOARD

copy() {
  printf '%s' "$1" | xclip -selection clipboard -in >/dev/null 2>&1
  # xclip serves the text from a background process that takes the
  # clipboard a moment later.
  for _ in $(seq 200); do [[ $(xclip -selection clipboard -out 2>/dev/null) == "$1" ]] && return; sleep 0.01; done
  echo "xclip did not take the clipboard"; exit 1
}

fail=0
check() {  # name, command, clipboard text before, bytes expected after (hex)
  local name=$1 command=$2 input=$3 expected_hex=$4
  copy "$input"
  if ! "$kaviron" "$command" 2>"$work/err"; then
    echo "FAIL $name: kaviron $command failed: $(cat "$work/err")"; fail=1; return
  fi
  # The clipboard holds the bytes as Windows-1252 characters.
  local got_hex
  got_hex=$(xclip -selection clipboard -out | iconv -f UTF-8 -t CP1252 | od -An -tx1 | tr -d ' \n')
  if [[ $got_hex == "$expected_hex" ]]; then
    echo "ok   $name"
  else
    echo "FAIL $name: expected $expected_hex, got $got_hex"; fail=1
  fi
}

check_unicode() {  # name, command, clipboard text before, text expected after
  local name=$1 command=$2 input=$3 expected=$4
  copy "$input"
  if ! "$kaviron" "$command" 2>"$work/err"; then
    echo "FAIL $name: kaviron $command failed: $(cat "$work/err")"; fail=1; return
  fi
  # Unicode text is on the clipboard as itself.
  local got
  got=$(xclip -selection clipboard -out)
  if [[ $got == "$expected" ]]; then
    echo "ok   $name"
  else
    echo "FAIL $name: expected $expected, got $got"; fail=1
  fi
}

# Glyph-font text as a word processor copies it (the bytes AE A6 A1 DC A1 AA
# DB as Windows-1252 characters) comes back as the same bytes.
check "glyph-font text read and written again" 220 $'\xc2\xae\xc2\xa6\xc2\xa1\xc3\x9c\xc2\xa1\xc2\xaa\xc3\x9b' "aea6a1dca1aadb"
check "romanized vaNakkam to glyph-font text" 820 "vaNakkam" "aea6a1dca1aadb"
check_unicode "romanized vaNakkam to Unicode" 85 "vaNakkam" "வணக்கம்"
check_unicode "Unicode to Unicode, Latin and emoji kept" 55 "வணக்கம் café 🙂" "வணக்கம் café 🙂"
check "Unicode to TSCII" 56 "வணக்கம்" "c5bdecb8f5"
exit $fail
