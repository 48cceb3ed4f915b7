#!/usr/bin/env bash
# Makes a screenshot of the main dialog on a virtual X display (Xvfb).
#   ui/screenshot.sh [BUILD_DIR] [OUT.png]
# BUILD_DIR holds kaviron and kaviron_grab_screen (default: build/).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
out=${2:-$here/dialog.png}

work=$(mktemp -d)
pids=()
cleanup() {
  # The program first, then its display.
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display and writes its number to fd 3.
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
[[ -s $work/display ]] || { echo "screenshot.sh: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"

# No window manager runs, so the dialog shows without its frame.
env -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$work" "$build/kaviron" &
pids+=($!)
sleep 3
XDG_RUNTIME_DIR="$work" QT_QPA_PLATFORM=xcb "$build/kaviron_grab_screen" "$out"
echo "screenshot.sh: wrote $out"
