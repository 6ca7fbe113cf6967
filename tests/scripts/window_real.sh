#!/usr/bin/env bash
# The window screen on a real X server (Xvfb with a window manager): the prompt in the default
# palette, the animation in the start-up palette at a 2x whole-number scale with nothing but
# palette colours on it, the statistics overlay after F9, Alt+Enter to full screen (letterboxed,
# still 2x) and back, and the program's end with status 0 within a second, by F10 and by a close
# request to the window; the statistics rows read whole off the screen's cells in every capture at
# full speed, the speed keys (60 frames a second by the frame count, the title naming the pace,
# Space pausing and resuming, F10 while paused) and the speed keys typed at the prompt reaching
# the answer; the window's icon is the program's own, as data/icons holds it. Screenshots are kept
# in BUILD_DIR/window_real/ for a look afterwards.
set -uo pipefail

build=$(cd "${1:?usage: window_real.sh BUILD_DIR}" && pwd)
program=$build/helix16
out=$build/window_real
source_dir=${HELIX16_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}

x_tools="xwd convert wmctrl"
# shellcheck source=lib/x_harness.sh
. "$(dirname "$0")/lib/x_harness.sh"
# shellcheck source=lib/statistics_rows.sh
. "$(dirname "$0")/lib/statistics_rows.sh"
reader=$build/helix16-read-cells
[ -x "$reader" ] || { echo "FAIL: $reader was not built"; exit 1; }

# shellcheck source=lib/end_limit.sh
. "$(dirname "$0")/lib/end_limit.sh"

# --- Helpers. ---
# In a sanitizer build, leak checking stays off for these runs: the X11 and D-Bus libraries that
# SDL loads keep allocations that LeakSanitizer reports, with stacks it cannot name once SDL has
# unloaded them. Every other sanitizer report still fails the run.
start_program() {  # $1: name of the run
  ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 SDL_VIDEODRIVER=x11 \
    "$program" </dev/null >"$out/$1.stdout" 2>"$out/$1.stderr" &
  program_pid=$!
  window=$(timeout 15 xdotool search --sync --all --pid "$program_pid" --name '^helix16$' | head -n 1)
  if [ -z "$window" ]; then
    echo "FAIL: no window named helix16 appeared ($1)"
    cat "$out/$1.stderr"
    exit 1
  fi
}

# Waits up to 5 s for the window's inside to measure $1 x $2, then leaves geometry's result.
await_size() {
  for _ in $(seq 50); do
    geometry
    [ "$win_w" = "$1" ] && [ "$win_h" = "$2" ] && return
    sleep 0.1
  done
}

# Keys to the window. On a loaded machine xdotool now and then fails to send them (an X error
# naming the window, BadWindow on SendEvent); then the window is looked up again and the keys are
# sent again, at most twice more.
send_keys() {
  local attempt
  for attempt in 1 2 3; do
    timeout 10 xdotool key --window "$window" "$@" && return 0
    echo "xdotool could not send $* (attempt $attempt); looking the window up again"
    sleep 0.2
    window=$(timeout 5 xdotool search --all --pid "$program_pid" --name '^helix16' | head -n 1)
  done
  return 1
}

shot() {  # $1: name; the whole screen
  timeout 20 xwd -root -silent | convert xwd:- "png:$out/$1.png"
}

# Prints "count RRGGBB" for every colour in a part of a screenshot: $1 name, $2 WxH+X+Y.
colours() {
  convert "$out/$1.png" -crop "$2" +repage -depth 8 -format %c histogram:info:- |
    sed -nE 's/^ *([0-9]+):.*#([0-9A-Fa-f]{6}).*/\1 \2/p' | tr a-f A-F
}

count_of() {  # $1: the output of colours, $2: RRGGBB
  awk -v c="$2" '$2 == c {n += $1} END {print n + 0}' <<<"$1"
}

# Colours that are not in the list $2 (space-separated RRGGBB) among the output $1 of colours.
foreign() {
  awk -v allowed="$2" 'BEGIN {n = split(allowed, a, " "); for (i = 1; i <= n; i++) ok[a[i]] = 1}
    !($2 in ok) {if (++n_odd <= 8) {printf "%s%s (%d px)", sep, $2, $1; sep = ", "}}
    END {if (n_odd > 8) printf " and %d more", n_odd - 8}' <<<"$1"
}

stop_program() {
  kill "$program_pid" 2>/dev/null
  timeout 5 tail --pid="$program_pid" -f /dev/null || kill -KILL "$program_pid" 2>/dev/null
  wait "$program_pid" 2>/dev/null
  program_pid=
}

# Waits up to $1 seconds for the program to end; sets ended_after (ms) and status.
await_end() {
  local start now
  start=$(date +%s%N)
  ended_after=
  status=
  while kill -0 "$program_pid" 2>/dev/null; do
    now=$(date +%s%N)
    if [ $(((now - start) / 1000000)) -gt $(($1 * 1000)) ]; then return; fi
    sleep 0.002
  done
  ended_after=$((($(date +%s%N) - start) / 1000000))
  wait "$program_pid"
  status=$?
  program_pid=
}

# The levels 0..63 of the palettes on the 8-bit scale: round(level * 255 / 63).
default_palette="000000 0000AA 00AA00 00AAAA AA0000 AA00AA AA5500 AAAAAA
  555555 5555FF 55FF55 55FFFF FF5555 FF55FF FFFF55 FFFFFF"
grey="040404 515151 8E9E8E FFFFFF"
blue="000035 000069 00009E 0000FF"
red="350000 690000 9E0000 FF0000"
green="003500 006900 009E00 00FF00"
startup_palette="$grey $blue $red $green"
scale=2 # 640 x 480 at 2x fits the 1600 x 1200 desktop with room for the frame; 3x does not

# --- Run 1: prompt, animation, overlay, full screen, F10. ---
start_program f10
await_size $((640 * scale)) $((480 * scale))
if [ "$win_w" != $((640 * scale)) ] || [ "$win_h" != $((480 * scale)) ]; then
  fail "window is ${win_w}x${win_h}, expected $((640 * scale))x$((480 * scale)) (640x480 at ${scale}x)"
fi
picture="${win_w}x${win_h}+${win_x}+${win_y}"
top_row="${win_w}x$((16 * scale))+${win_x}+${win_y}"

# The icon the desktop is given (_NET_WM_ICON: width, height, then ARGB pixels row by row) is the
# 64 x 64 icon, pixel for pixel and opaque.
icon=$(timeout 10 xprop -id "$window" -notype -f _NET_WM_ICON 32c _NET_WM_ICON |
  sed 's/^_NET_WM_ICON = //' | tr -d ' ' | tr ',' '\n')
expected_icon=$(printf '64\n64\n'
  convert "$source_dir/data/icons/64/helix16.png" -depth 8 RGB:- | od -An -v -tu1 -w3 |
    awk '{printf "%.0f\n", 4278190080 + $1 * 65536 + $2 * 256 + $3}')
[ "$icon" = "$expected_icon" ] || fail "window icon: _NET_WM_ICON begins" \
  "'$(head -n 4 <<<"$icon" | tr '\n' ' ')', expected data/icons/64/helix16.png"

for _ in $(seq 10); do # until the prompt is on the screen
  shot prompt
  white=$(count_of "$(colours prompt "$top_row")" FFFFFF)
  [ "$white" -ge $((100 * scale * scale)) ] && break
  sleep 0.5
done
found=$(colours prompt "$picture")
odd=$(foreign "$found" "$default_palette")
[ -z "$odd" ] || fail "prompt: colours outside the default palette: $odd"
[ "$white" -ge $((100 * scale * scale)) ] ||
  fail "prompt: $white white text pixels in text row 1, expected the prompt there"

timeout 10 xdotool type --window "$window" 10
send_keys Return
sleep 2.5
shot animation
found=$(colours animation "$picture")
odd=$(foreign "$found" "$startup_palette")
[ -z "$odd" ] || fail "animation: colours outside the start-up palette: $odd"
background=$(sort -rn <<<"$found" | head -n 1 | cut -d' ' -f2)
[ "$background" = 040404 ] ||
  fail "animation: most common colour is $background, expected the background 040404"
for group in grey blue red green; do
  present=0
  for colour in ${!group}; do
    [ "$colour" = 040404 ] && continue
    present=$((present + $(count_of "$found" "$colour")))
  done
  [ "$present" -gt 0 ] || fail "animation: no particle of the $group group on the screen"
done

# F9: the overlay's rates on text rows 1 and 2 and totals on row 29, in attribute 15 (green).
rows12="${win_w}x$((32 * scale))+${win_x}+${win_y}"
row29="${win_w}x$((16 * scale))+${win_x}+$((win_y + 448 * scale))"
before12=$(count_of "$(colours animation "$rows12")" 00FF00)
before29=$(count_of "$(colours animation "$row29")" 00FF00)
send_keys F9
sleep 1.6
shot overlay
after12=$(count_of "$(colours overlay "$rows12")" 00FF00)
after29=$(count_of "$(colours overlay "$row29")" 00FF00)
echo "overlay: green pixels in rows 1-2: $before12 before F9, $after12 after; row 29: $before29, $after29"
# The animation wears text away where it passes, so a few characters' worth is enough.
minimum=$((60 * scale * scale))
if [ "$after12" -lt "$minimum" ] || [ "$after12" -le $((2 * before12)) ]; then
  fail "overlay: $after12 green pixels in text rows 1-2 after F9 ($before12 before), expected the rates"
fi
if [ "$after29" -lt "$minimum" ] || [ "$after29" -le $((2 * before29)) ]; then
  fail "overlay: $after29 green pixels in text row 29 after F9 ($before29 before), expected the totals"
fi

# Alt+Enter: full screen, the picture still at 2x in the middle, black bars around it.
send_keys alt+Return
await_size "$screen_width" "$screen_height"
sleep 0.3 # a presentation at the new size
if [ "$win_w" != "$screen_width" ] || [ "$win_h" != "$screen_height" ]; then
  fail "Alt+Enter: window is ${win_w}x${win_h}, expected the screen's ${screen_width}x${screen_height}"
else
  shot fullscreen
  found=$(colours fullscreen "${screen_width}x${screen_height}+0+0")
  bars=$((screen_width * screen_height - 640 * scale * 480 * scale))
  black=$(count_of "$found" 000000)
  [ "$black" = "$bars" ] ||
    fail "full screen: $black black pixels, expected $bars around a 640x480 picture at ${scale}x"
  inner="$((640 * scale))x$((480 * scale))+$(((screen_width - 640 * scale) / 2))+$(((screen_height - 480 * scale) / 2))"
  odd=$(foreign "$(colours fullscreen "$inner")" "$startup_palette")
  [ -z "$odd" ] || fail "full screen: the centred picture has colours outside the palette: $odd"
fi
send_keys alt+Return
await_size $((640 * scale)) $((480 * scale))
if [ "$win_w" != $((640 * scale)) ] || [ "$win_h" != $((480 * scale)) ]; then
  fail "second Alt+Enter: window is ${win_w}x${win_h}, expected $((640 * scale))x$((480 * scale)) again"
fi

send_keys F10
await_end 1
if [ -z "$ended_after" ]; then
  fail "F10: the program was still running a second later"
  stop_program
else
  echo "F10: ended after $ended_after ms with status $status"
  [ "$status" = 0 ] || fail "F10: exit status $status, expected 0"
fi
[ -s "$out/f10.stderr" ] && { echo "standard error of the F10 run:"; cat "$out/f10.stderr"; }

# --- Run 2: a close request to the window (as its close button sends) during the animation. ---
start_program close
timeout 10 xdotool type --window "$window" 10
send_keys Return
sleep 1.5
timeout 10 wmctrl -i -c "$window"
await_end 1
if [ -z "$ended_after" ]; then
  fail "window close: the program was still running a second later"
  stop_program
else
  echo "window close: ended after $ended_after ms with status $status"
  [ "$status" = 0 ] || fail "window close: exit status $status, expected 0"
fi
[ -s "$out/close.stderr" ] && { echo "standard error of the close run:"; cat "$out/close.stderr"; }

# --- The text as read off the screen's cells. ---
# The window's picture in a capture of the window alone, brought back to 640 x 480 (each screen
# pixel of the 2x picture once), and its 30 text rows read against the font: $1 capture name, $2
# and $3 the colours of attributes 15 and 0.
grab() {
  timeout 20 xwd -id "$window" -silent | convert xwd:- -sample 640x480 "png:$out/$1.png"
}
cells() {
  convert "$out/$1.png" ppm:- | "$reader" "$2" "$3"
}
row_of() { sed -n "$2p" <<<"$1"; }  # $1: the cells, $2: row 1..30

# Frames and seconds of the totals on row 29 of a capture's cells, as "frames seconds".
totals() { totals_of "$(row_of "$1" 29)"; }
title_is() { [ "$(timeout 5 xdotool getwindowname "$window")" = "$1" ]; }

# Runs 3 and 4: full speed at 20 and 100 points a colour. The hint is whole before F9; after F9
# and 2.5 s, ten captures at random moments within three seconds all show the four rows whole.
green_ink=00FF00
background=040404
for count in 20 100; do
  start_program "text-$count"
  timeout 10 xdotool type --window "$window" "$count"
  send_keys Return
  sleep 2.3 # the synchronising tick and one that prints the hint
  grab "hint-$count"
  grep -q '^Press <F9> to show statistics\.' <<<"$(row_of "$(cells "hint-$count" $green_ink $background)" 3)" ||
    fail "$count points: the hint to show the statistics is not whole on row 3 before F9"
  send_keys F9
  sleep 2.5
  for capture in $(seq 10); do
    sleep "0.$((RANDOM % 3))$((RANDOM % 10))"
    grab "stats-$count-$capture"
    expect_statistics "$(cells "stats-$count-$capture" $green_ink $background)" \
      "$count points, capture $capture"
  done
  [ "$count" = 100 ] && break

  # The speed keys on the same run: six steps down the ladder are 60 frames a second.
  title_is helix16 || fail "unpaced: the title is '$(xdotool getwindowname "$window")', expected helix16"
  send_keys minus minus minus minus minus minus
  sleep 0.3
  title_is "helix16 - 60 frames/s" || fail "six times -: the title is '$(xdotool getwindowname "$window")'"
  send_keys plus
  sleep 0.3
  title_is "helix16 - 100 frames/s" || fail "+: the title is '$(xdotool getwindowname "$window")'"
  send_keys minus
  sleep 1.2 # a tick counted wholly at the new pace
  grab pace-1
  read -r frames1 seconds1 <<<"$(totals "$(cells pace-1 $green_ink $background)")"
  sleep 2.2
  grab pace-2
  read -r frames2 seconds2 <<<"$(totals "$(cells pace-2 $green_ink $background)")"
  expect_sixty_a_second "$frames1" "$seconds1" "$frames2" "$seconds2"

  # Space pauses: the frames stop while the time goes on; Space again resumes.
  send_keys space
  sleep 0.3
  title_is "helix16 - paused" || fail "Space: the title is '$(xdotool getwindowname "$window")'"
  sleep 1.0
  grab paused-1
  read -r frames3 seconds3 <<<"$(totals "$(cells paused-1 $green_ink $background)")"
  sleep 2.2
  grab paused-2
  read -r frames4 seconds4 <<<"$(totals "$(cells paused-2 $green_ink $background)")"
  [ -n "$frames3" ] && [ "$frames3" = "$frames4" ] && [ "${seconds4:-0}" -gt "${seconds3:-0}" ] ||
    fail "paused: $frames3 frames at $seconds3 s, then $frames4 at $seconds4 s"
  send_keys space
  sleep 2.2
  grab resumed
  read -r frames5 seconds5 <<<"$(totals "$(cells resumed $green_ink $background)")"
  [ "${frames5:-0}" -gt "${frames4:-0}" ] && title_is "helix16 - 60 frames/s" ||
    fail "Space again: $frames5 frames at $seconds5 s after $frames4, title '$(xdotool getwindowname "$window")'"

  # F10 while paused ends the program within 50 ms with status 0, and the window goes.
  send_keys space
  sleep 0.3
  send_keys F10
  await_end 1
  if [ -z "$ended_after" ]; then
    fail "F10 while paused: the program was still running a second later"
    stop_program
  else
    echo "F10 while paused: ended after $ended_after ms with status $status"
    [ "$ended_after" -le "$end_limit_ms" ] ||
      fail "F10 while paused: ended after $ended_after ms, expected $end_limit_ms at most"
    [ "$status" = 0 ] || fail "F10 while paused: exit status $status, expected 0"
    xdotool search --name '^helix16' >/dev/null 2>&1 && fail "F10 while paused: a window is left"
  fi
done
[ -n "$program_pid" ] && { send_keys F10; await_end 1; [ -z "$ended_after" ] && stop_program; }

# Run 5: the speed keys typed at the prompt go to the answer: -5 is -5 (no circle is drawn).
start_program minus-answer
timeout 10 xdotool type --window "$window" -- "-5"
sleep 0.3
grab minus-prompt
grep -q '^Points of each color(max 100)? -5 *$' <<<"$(row_of "$(cells minus-prompt FFFFFF 000000)" 1)" ||
  fail "-5 at the prompt: row 1 is '$(row_of "$(cells minus-prompt FFFFFF 000000)" 1)'"
send_keys Return
sleep 0.3
send_keys F9
sleep 2.3
grab minus-stats
grep -qE '^Total frames drawn: [1-9][0-9]*  Total circles drawn: 0  ' <<<"$(row_of "$(cells minus-stats $green_ink $background)" 29)" ||
  fail "-5 at the prompt: row 29 is '$(row_of "$(cells minus-stats $green_ink $background)" 29)', expected frames and no circle"
title_is helix16 || fail "-5 at the prompt: the title is '$(xdotool getwindowname "$window")', expected helix16"
send_keys F10
await_end 1
[ -z "$ended_after" ] && { fail "-5 run: still running after F10"; stop_program; }

if [ "$failures" -gt 0 ]; then
  echo "window_real: $failures check(s) failed; screenshots in $out"
  exit 1
fi
echo "window_real: all checks passed"
