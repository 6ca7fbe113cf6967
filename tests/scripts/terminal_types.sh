#!/usr/bin/env bash
# Terminals and displays a user may bring, each run for real in a tmux server of its own: a
# terminal that cannot move its cursor (TERM=dumb) refused at start with its name and status 1,
# nothing of it taken; terminal types whose descriptions lack or differ in F9 and F10 (vt100,
# linux) with F9 showing the statistics and F10 ending with status 0; and a display named that
# has no server (DISPLAY=:N) said so in one line, with the program then running in the terminal.
# Usage: terminal_types.sh BUILD_DIR. Exit 77 (skipped) without tmux or the terminal screen.
set -u

build=${1:?usage: terminal_types.sh BUILD_DIR}
exe=$build/helix16

harness_name=helix16-types
# shellcheck source=lib/tmux_harness.sh
. "$(dirname "$0")/lib/tmux_harness.sh"

start() {  # name, environment words...
  current=$1
  shift
  T new-session -d -s "$current" -x 100 -y 40 \
    env ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" "$@" \
    sh "$work/run.sh" "$current" "$work" "$exe" || fail "the session does not start"
}
# Row r (1..30) of the 80 x 30 area, centred in the 100 x 40 pane.
row_starts() { screen_text | sed -n "$((5 + $1))p" | cut -c11-90 | grep -q "^$2"; }

# 1. A terminal that cannot move its cursor: refused before anything is taken.
start dumb TERM=dumb
expect_status 1
expect "terminal modes untouched" cmp -s "$work/$current.modes-before" "$work/$current.modes-after"
expect "alternate screen never entered" [ "$(pane_flag alternate_on)" = 0 ]
expect "the reason names the terminal type" \
  grep -q 'terminal type "dumb" cannot move the cursor' "$work/$current.err"

# 2. F9 and F10 as tmux sends them (CSI 20 ~ and CSI 21 ~), on terminal types that describe them
# otherwise (vt100: SS3 w and SS3 x) or alike (linux). Neither has an alternate screen, so the
# last picture stays above the shell's next lines.
for type in vt100 linux; do
  start "$type" TERM="$type"
  expect_soon 15 "the prompt appears" shows "Points of each color(max 100)?"
  T send-keys -t "$current" -l 0
  T send-keys -t "$current" Enter
  expect_soon 8 "the hint on row 3" row_starts 3 "Press <F9> to show statistics."
  T send-keys -t "$current" F9
  expect_soon 8 "F9 shows the statistics" row_starts 3 "Press <F9> to hide statistics."
  T send-keys -t "$current" F10
  expect_status 0
  expect "terminal modes restored" cmp -s "$work/$current.modes-before" "$work/$current.modes-after"
  expect "cursor shown" [ "$(pane_flag cursor_flag)" = 1 ]
  expect "the shell goes on" shows "shell-after-$current"
  expect "nothing on standard error" no_stderr
done

# 3. A display with no server: named in one line with the reason, then the terminal.
number=99
while [ -e "/tmp/.X11-unix/X$number" ]; do number=$((number + 1)); done
start no-display TERM=tmux-256color DISPLAY=":$number"
expect_soon 15 "the program runs in the terminal" shows "Points of each color(max 100)?"
T send-keys -t "$current" F10
T send-keys -t "$current" Enter
expect_terminal_restored 0
expect "one line on standard error, naming :$number" \
  grep -qx "helix16: cannot open display :$number (no X server at /tmp/.X11-unix/X$number: .*)" \
  "$work/$current.err"
expect "nothing else on standard error" [ "$(wc -l < "$work/$current.err")" = 1 ]

if [ "$failures" -ne 0 ]; then
  echo "terminal_types: $failures check(s) failed"
  exit 1
fi
echo "terminal_types: all checks passed"
