#!/usr/bin/env bash
# The terminal screen in real graphics terminals on a real X server (Xvfb with a window manager),
# one terminal window at a time: xterm as a VT340 (sixel) and kitty on Mesa's software GL (the
# kitty graphics protocol). In each: the prompt screen as captured from the window equals the
# replay tool's view of it pixel for pixel at a whole-number scale (xterm's colours snapped to the
# palette first, as its colour registers hold percentages; kitty's exact), within xterm's largest
# sixel image, and in an xterm whose picture ends on the row above the status row without the
# screen scrolling; after an answer of 20, F9 and six times -, ten captures at random moments read the
# four statistics rows whole off the picture's cells; F10 ends with status 0 and nothing of the
# picture left in the window. Captures are kept in BUILD_DIR/terminal_graphics_real/.
# Usage: terminal_graphics_real.sh BUILD_DIR. Exit 77 (skipped) without the tools or the
# graphics modes.
set -uo pipefail

build=$(cd "${1:?usage: terminal_graphics_real.sh BUILD_DIR}" && pwd)
program=$build/helix16
out=$build/terminal_graphics_real
replay=$build/helix16-replay
reader=$build/helix16-read-cells
matcher=$build/helix16-match-picture

x_tools="xwd convert"
x_window=no
# shellcheck source=lib/x_harness.sh
. "$(dirname "$0")/lib/x_harness.sh"
# shellcheck source=lib/statistics_rows.sh
. "$(dirname "$0")/lib/statistics_rows.sh"
for tool in "$replay" "$reader" "$matcher"; do
  [ -x "$tool" ] || { echo "FAIL: $tool was not built"; exit 1; }
done
grep -qs '^HELIX16_HAVE_NCURSES:INTERNAL=ON\|^NCURSESW_FOUND:INTERNAL=1' "$build/CMakeCache.txt" ||
  skip "built without the terminal screen"

# The view of the prompt screen, from the replay tool.
printf 'wait-input\nview %s\n' "$scratch/prompt.png" > "$scratch/prompt.script"
timeout 60 "$replay" "$scratch/prompt.script" < /dev/null ||
  { echo "FAIL: the replay tool did not write the prompt's view"; exit 1; }
convert "$scratch/prompt.png" "ppm:$out/prompt-view.ppm"

# The terminal's wrapper: runs the program without the display, notes its exit status, and then
# shows nothing (the cursor hidden) so that what stays in the window is what the program left.
cat > "$scratch/run.sh" << 'WRAPPER'
#!/bin/sh
env -u DISPLAY "$1" 2> "$2.err"
echo "EXIT=$?" > "$2.exit"
printf '\033[?25l'
exec sleep 600
WRAPPER

terminal_pid=
capture() {  # $1: name; the inside of the terminal's window, the only one on the screen
  timeout 20 xwd -id "$window" -silent | convert xwd:- "ppm:$out/$1.ppm"
}
stop_terminal() {
  [ -n "$terminal_pid" ] || return
  kill "$terminal_pid" 2> /dev/null
  timeout 5 tail --pid="$terminal_pid" -f /dev/null || kill -KILL "$terminal_pid" 2> /dev/null
  wait "$terminal_pid" 2> /dev/null
  terminal_pid=
}
trap 'stop_terminal; cleanup' EXIT

# Runs one terminal: $1 its name, $2 snap or exact, $3 the largest scale expected, then the
# command that starts it with the wrapper's arguments to follow.
try_terminal() {
  local name=$1 colours=$2 largest=$3
  shift 3
  local run=$out/$name
  rm -f "$run.exit" "$run.err"
  "$@" sh "$scratch/run.sh" "$program" "$run" > "$out/$name.log" 2>&1 &
  terminal_pid=$!
  window=$(timeout 20 xdotool search --sync --all --pid "$terminal_pid" --name "^helix16-$name\$" |
    head -n 1)
  if [ -z "$window" ]; then
    fail "$name: no window appeared"
    cat "$out/$name.log"
    stop_terminal
    return
  fi
  timeout 10 xdotool windowactivate --sync "$window" > /dev/null 2>&1 ||
    timeout 10 xdotool windowfocus --sync "$window" > /dev/null 2>&1

  # 1. The prompt screen equals the view.
  local found="" place="" attempt
  for attempt in $(seq 40); do
    capture "$name-prompt"
    found=$("$matcher" locate "$out/prompt-view.ppm" "$out/$name-prompt.ppm" "$colours")
    [ $? = 0 ] && { place=$(head -n 1 <<< "$found"); break; }
    sleep 0.5
  done
  if [ -z "$place" ]; then
    fail "$name: the prompt screen is not the view: $found"
    [ -s "$run.err" ] && cat "$run.err"
    stop_terminal
    return
  fi
  local x y scale
  read -r x y scale <<< "$place"
  echo "$name: the prompt screen equals the view at scale $scale, at $x, $y"
  [ "$scale" -le "$largest" ] || fail "$name: scale $scale, expected at most $largest"

  # 2. The statistics rows whole in every capture at 60 frames a second.
  timeout 10 xdotool type --delay 50 20
  timeout 10 xdotool key Return
  sleep 1.5
  timeout 10 xdotool key F9
  timeout 10 xdotool type --delay 50 -- ------
  sleep 2.5
  for shot in $(seq 10); do
    sleep "0.$((RANDOM % 3))$((RANDOM % 10))"
    capture "$name-stats-$shot"
    local text
    text=$("$matcher" extract "$x" "$y" "$scale" startup < "$out/$name-stats-$shot.ppm" |
      "$reader" 00FF00 040404)
    expect_statistics "$text" "$name, capture $shot"
  done

  # 3. F10: status 0, and nothing of the picture left.
  timeout 10 xdotool key F10
  timeout 15 bash -c "until [ -f '$run.exit' ]; do sleep 0.1; done"
  if [ ! -f "$run.exit" ]; then
    fail "$name: the program did not end after F10"
  else
    grep -qx "EXIT=0" "$run.exit" || fail "$name: $(cat "$run.exit"), expected EXIT=0"
    sleep 0.5
    capture "$name-after"
    local region="$((640 * scale))x$((480 * scale))+$x+$y" left
    left=$(convert "$out/$name-after.ppm" -crop "$region" +repage -depth 8 -format %c \
      histogram:info:- | grep -vc '#000000')
    [ "$left" = 0 ] || fail "$name: after F10, $left colours other than black where the picture was"
  fi
  [ -s "$run.err" ] && { echo "standard error of the $name run:"; cat "$run.err"; }
  stop_terminal
}

tried=0
if command -v xterm > /dev/null; then
  # A VT340 with 256 colour registers and its default largest image, 1000 x 1000: the window
  # would hold scale 2 but that image would be too large, so the picture is shown at scale 1.
  tried=$((tried + 1))
  try_terminal xterm snap 1 xterm -ti vt340 -xrm 'XTerm*decTerminalID: vt340' \
    -xrm 'XTerm*numColorRegisters: 256' -xrm 'XTerm*cursorBlink: false' -bg black -fg white \
    -fn fixed -geometry 250x90+0+0 -T helix16-xterm -e
  # 110 x 38 cells of 6 x 13: 37 rows of 481 pixels above the status row, so the picture ends on
  # the row above the last and xterm's sixel scrolling must not scroll the screen.
  try_terminal xterm-tight snap 1 xterm -ti vt340 -xrm 'XTerm*decTerminalID: vt340' \
    -xrm 'XTerm*numColorRegisters: 256' -xrm 'XTerm*cursorBlink: false' -bg black -fg white \
    -fn fixed -geometry 110x38+0+0 -T helix16-xterm-tight -e
else
  echo "note: xterm not found (tools/install-deps.sh test installs it)"
fi
if command -v kitty > /dev/null; then
  tried=$((tried + 1))
  try_terminal kitty exact 2 env LIBGL_ALWAYS_SOFTWARE=1 kitty --config NONE \
    -o background=#000000 -o foreground=#ffffff -o cursor_blink_interval=0 \
    -o remember_window_size=no -o initial_window_width=1500 -o initial_window_height=1150 \
    -o placement_strategy=top-left -o window_padding_width=0 --title helix16-kitty
else
  echo "note: kitty not found (tools/install-deps.sh test installs it)"
fi
[ "$tried" -gt 0 ] || skip "neither xterm nor kitty is installed"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "graphics terminals: all checks passed"
