#!/usr/bin/env bash
# Runs the program on the terminal screen for real, inside a tmux server of its own, and reads
# the pane back: the prompt and the typed answer as text, coloured braille dots once the
# animation runs, the statistics rows after F9, the request to enlarge a small terminal, blanks
# instead of braille outside UTF-8, eight colours, and direct colour where terminfo offers it, and
# the terminal given back as found after F10, Ctrl+C, SIGTERM and a crash signal, Ctrl+Z giving it
# back and the continued program taking it again, the cells mode named with no question of the
# graphics modes showing and the pane's title kept; in a 100 x 35
# terminal, the statistics rows whole in every capture at full speed, the status line with the
# pace and the keys, the speed keys (60 frames a second by the frame count, Space pausing and
# resuming, F10 while paused) and the speed keys typed at the prompt reaching the answer.
# Usage: terminal_real.sh BUILD_DIR.
# Exit 77 (skipped) without tmux or without a program built with the terminal screen.
set -u

build=${1:?usage: terminal_real.sh BUILD_DIR}
exe=$build/helix16

# shellcheck source=lib/end_limit.sh
. "$(dirname "$0")/lib/end_limit.sh"

harness_name=helix16-test
# shellcheck source=lib/tmux_harness.sh
. "$(dirname "$0")/lib/tmux_harness.sh"
# shellcheck source=lib/statistics_rows.sh
. "$(dirname "$0")/lib/statistics_rows.sh"
screen_escapes() { T capture-pane -p -e -t "$current"; }
shows_escape() { screen_escapes | grep -qE -- "$1"; }

# Starts scenario NAME in a detached 100 x $pane_lines session, with extra environment words
# after it.
pane_lines=40
start() {
  current=$1
  shift
  T new-session -d -s "$current" -x 100 -y "$pane_lines" \
    env "$@" sh "$work/run.sh" "$current" "$work" "$exe" || fail "session does not start"
  expect_soon 15 "the prompt appears" shows "Points of each color(max 100)?"
}

answer() {
  T send-keys -t "$current" -l -- "$1"
  expect_soon 5 "the typed answer is echoed" shows "Points of each color(max 100)? $1"
  T send-keys -t "$current" Enter
}

# A 256-set colour other than 16, the black of the background: something drawn in colour. tmux
# may join several SGR parameters into one sequence.
other_colour='(1[7-9]|[2-9][0-9]|1[0-9][0-9]|2[0-5][0-9])'
not_background_fg="[[;]38;5;${other_colour}[;m]"
not_background_bg="[[;]48;5;${other_colour}[;m]"

# Row r (1..30) of the 80 x 30 area, centred in the pane; row 31 is the line below it.
area_row() { screen_text | sed -n "$(((pane_lines - 30) / 2 + $1))p" | cut -c11-90; }
row_starts() { area_row "$1" | grep -q "^$2"; }

# 1. UTF-8, 256 colours: prompt, answer, coloured braille, F10. Inside tmux the screen asks the
# terminal only what tmux answers itself: the cells mode, named on the status line, the pane's
# title as it was and no text of a question on the screen.
T new-session -d -s title -x 100 -y "$pane_lines" sleep 60
title_before=$(T display-message -p -t title "#{pane_title}")
T kill-session -t title
start main TERM=tmux-256color LANG=C.UTF-8 LC_ALL=C.UTF-8
expect "alternate screen in use" [ "$(pane_flag alternate_on)" = 1 ]
expect "cursor hidden" [ "$(pane_flag cursor_flag)" = 0 ]
expect "the prompt stands on row 1, column 1" row_starts 1 "Points of each color(max 100)?"
expect "the status line names the cells mode" eval 'area_row 31 | grep -q "  cells  F9 statistics"'
expect "no question's text on the screen" eval '! screen_text | grep -qE "Gi=|AAAA|\[\?|;OK|14t"'
answer 25
expect_soon 10 "braille particles appear" shows_braille
expect_soon 5 "particles in 256 colours" shows_escape "$not_background_fg"
expect "the prompt was cleared" eval '! shows "Points of each"'
expect "the pane's title unchanged ($(pane_flag pane_title))" \
  [ "$(pane_flag pane_title)" = "$title_before" ]
T send-keys -t "$current" F10
expect_terminal_restored 0

# 1b. Ctrl+Z gives the terminal back and stops the process, as a shell's job control expects
# (so this runs under an interactive bash, whose jobs can be stopped); fg takes the terminal
# again and redraws; F10 then ends as usual.
current=suspend
T new-session -d -s suspend -x 100 -y "$pane_lines" env TERM=tmux-256color LANG=C.UTF-8 \
  LC_ALL=C.UTF-8 PS1='job-shell$ ' bash --norc --noprofile -i || fail "session does not start"
expect_soon 10 "the shell's prompt" shows 'job-shell$'
shell_pid=$(pane_flag pane_pid)
T send-keys -t suspend -l "sh -c '\"\$0\" 2> $work/suspend.err; echo EXIT=\$? > $work/suspend.exit' $exe"
T send-keys -t suspend Enter
expect_soon 15 "the prompt appears" shows "Points of each color(max 100)?"
answer 10
expect_soon 10 "braille particles appear" shows_braille
children_of() { cat "/proc/$1/task/$1/children" 2> /dev/null | awk '{print $1}'; }
suspended_pid=$(children_of "$(children_of "$shell_pid")")
stopped() { [ "$(awk '{print $3}' "/proc/$suspended_pid/stat" 2> /dev/null)" = T ]; }
T send-keys -t suspend C-z
expect_soon 5 "Ctrl+Z stops the process" stopped
expect_soon 5 "Ctrl+Z leaves the alternate screen" eval '[ "$(pane_flag alternate_on)" = 0 ]'
expect "Ctrl+Z shows the cursor" [ "$(pane_flag cursor_flag)" = 1 ]
expect_soon 5 "the shell says the job stopped" shows "Stopped"
expect "nothing of the picture over the shell" eval '! shows_braille'
T send-keys -t suspend -l fg
T send-keys -t suspend Enter
expect_soon 5 "fg: the alternate screen again" eval '[ "$(pane_flag alternate_on)" = 1 ]'
expect_soon 5 "fg: the picture redrawn" shows_braille
expect "fg: the cursor hidden" [ "$(pane_flag cursor_flag)" = 0 ]
T send-keys -t suspend F10
expect_soon 15 "the program ends after F10" test -f "$work/suspend.exit"
expect "exit status 0 after a suspension" grep -qx "EXIT=0" "$work/suspend.exit"
expect "alternate screen left" [ "$(pane_flag alternate_on)" = 0 ]
last_line() { screen_text | grep -v '^ *$' | tail -n 1; }
expect_soon 5 "the shell's prompt again" eval 'last_line | grep -q "^job-shell\\$ *$"'

# 2. The statistics rows as text, with no particle on the screen.
start stats TERM=tmux-256color LANG=C.UTF-8 LC_ALL=C.UTF-8
answer 0
expect_soon 8 "the hint on row 3" row_starts 3 "Press <F9> to show statistics."
T send-keys -t "$current" F9
sleep 1.2
expect_soon 8 "FPS on row 1" row_starts 1 'FPS:%* *[0-9][0-9]*\.[0-9][0-9]$'
expect_soon 8 "PPS on row 2" row_starts 2 'PPS: *0\.00$'
expect_soon 8 "the hide hint on row 3" row_starts 3 "Press <F9> to hide statistics."
expect_soon 8 "the totals on row 29" row_starts 29 'Total frames drawn: [0-9][0-9]* *Total circles drawn: 0  Time: [0-9 :/]*seconds\.'
expect "the statistics in the colour of attribute 15" shows_escape "$not_background_fg"
T send-keys -t "$current" F9
expect_soon 8 "the show hint again after F9" row_starts 3 "Press <F9> to show statistics."
expect "the statistics are gone" eval '! shows "FPS:"'
T send-keys -t "$current" F10
expect_terminal_restored 0

# 3. A terminal too small, then large again; Ctrl+C ends as F10 does.
start small TERM=tmux-256color LANG=C.UTF-8 LC_ALL=C.UTF-8
answer 7
expect_soon 10 "braille particles appear" shows_braille
T resize-window -t "$current" -x 60 -y 20
expect_soon 5 "the request to enlarge" shows "Please enlarge the terminal to 80 x 30"
expect "no picture while too small" eval '! shows_braille'
T resize-window -t "$current" -x 100 -y 40
expect_soon 5 "the picture again when large enough" shows_braille
expect "the request is gone" eval '! shows "Please enlarge"'
T send-keys -t "$current" C-c
expect_terminal_restored 0

# 4. Ctrl+C while the prompt waits for its answer.
start prompt TERM=tmux-256color LANG=C.UTF-8 LC_ALL=C.UTF-8
T send-keys -t "$current" -l 12
T send-keys -t "$current" C-c
expect_terminal_restored 0

# 5. No UTF-8: dots are blanks in background colours; SIGTERM ends by the signal, restored.
start plain TERM=tmux-256color LANG=C LC_ALL=C
answer 40
expect_soon 10 "particles as coloured blanks" shows_escape "$not_background_bg"
expect "no braille outside UTF-8" eval '! shows_braille'
kill -TERM "$(cat "$work/$current.pid")"
expect_terminal_restored 143

# 6. A crash signal: the emergency restore gives the terminal back before the program dies.
start crash TERM=tmux-256color LANG=C.UTF-8 LC_ALL=C.UTF-8
answer 10
expect_soon 10 "braille particles appear" shows_braille
kill -SEGV "$(cat "$work/$current.pid")"
expect_terminal_restored 139

# 7. Eight colours: the shades become their basic colours, over black.
start eight TERM=xterm LANG=C.UTF-8 LC_ALL=C.UTF-8
answer 20
expect_soon 10 "braille particles appear" shows_braille
expect_soon 5 "particles in basic colours" shows_escape '[[;]3[1-7][;m]'
expect "no 256-colour escapes" eval '! shows_escape "[[;][34]8;5;"'
expect "the background stays black" eval '! shows_escape "[[;]4[1-7][;m]"'
T send-keys -t "$current" F10
expect_terminal_restored 0

# 8. Direct colour, where terminfo has it: a test entry of 2^24 colours.
mkdir -p "$work/terminfo"
cat > "$work/direct.src" << 'EOF'
helix16-direct|tmux with direct colour for tests,
	colors#0x1000000, pairs#0x10000, RGB,
	setaf=\E[%?%p1%{8}%<%t3%p1%d%e38;2;%p1%{65536}%/%d;%p1%{256}%/%{255}%&%d;%p1%{255}%&%d%;m,
	setab=\E[%?%p1%{8}%<%t4%p1%d%e48;2;%p1%{65536}%/%d;%p1%{256}%/%{255}%&%d;%p1%{255}%&%d%;m,
	use=tmux-256color,
EOF
if tic -x -o "$work/terminfo" "$work/direct.src" > /dev/null 2>&1; then
  start direct TERM=helix16-direct TERMINFO="$work/terminfo" LANG=C.UTF-8 LC_ALL=C.UTF-8
  answer 30
  expect_soon 10 "braille particles appear" shows_braille
  expect_soon 5 "particles in direct colour" shows_escape '[[;]38;2;[0-9]+;[0-9]+;[0-9]+'
  T send-keys -t "$current" F10
  expect_terminal_restored 0
else
  echo "note: tic failed, direct colour not tried"
fi

# 9. Full speed at 20 and 100 points a colour in a 100 x 35 terminal: the hint whole before F9;
# after F9 and 2.5 s, ten captures at random moments within three seconds all show the four
# rows whole (the text printed stays over the particles until it is printed again).
pane_lines=35
keys_help="F9 statistics, F10 quit, +/- speed, Space pause"
status_is() { area_row 31 | grep -q "^$1 .*$keys_help\$"; }
# The 30 rows of the picture's area.
area_text() { screen_text | sed -n "$(((pane_lines - 30) / 2 + 1)),$(((pane_lines - 30) / 2 + 30))p" | cut -c11-90; }
# Frames and seconds of the totals on row 29, as "frames seconds".
totals() { totals_of "$(area_row 29)"; }
for count in 20 100; do
  start "text-$count" TERM=tmux-256color LANG=C.UTF-8 LC_ALL=C.UTF-8
  expect "the status line says unpaced, with the keys" status_is helix16
  answer "$count"
  sleep 2.3
  expect "$count points: the hint whole before F9" row_starts 3 "Press <F9> to show statistics\."
  T send-keys -t "$current" F9
  sleep 2.5
  for capture in $(seq 10); do
    sleep "0.$((RANDOM % 3))$((RANDOM % 10))"
    expect_statistics "$(area_text)" "$count points, capture $capture"
  done
  if [ "$count" = 100 ]; then
    T send-keys -t "$current" F10
    expect_terminal_restored 0
    continue
  fi

  # The speed keys: six steps down the ladder are 60 frames a second.
  T send-keys -t "$current" -l -- ------
  expect_soon 2 "six times -: the status line says 60 frames/s" status_is "helix16 - 60 frames/s"
  T send-keys -t "$current" -l +
  expect_soon 2 "+: the status line says 100 frames/s" status_is "helix16 - 100 frames/s"
  T send-keys -t "$current" -l -- -
  sleep 1.2
  read -r frames1 seconds1 <<< "$(totals)"
  sleep 2.2
  read -r frames2 seconds2 <<< "$(totals)"
  expect_sixty_a_second "$frames1" "$seconds1" "$frames2" "$seconds2"

  # Space pauses: the frames stop while the time goes on; Space again resumes.
  T send-keys -t "$current" Space
  expect_soon 2 "Space: the status line says paused" status_is "helix16 - paused"
  sleep 1.0
  read -r frames3 seconds3 <<< "$(totals)"
  sleep 2.2
  read -r frames4 seconds4 <<< "$(totals)"
  [ -n "$frames3" ] && [ "$frames3" = "$frames4" ] && [ "${seconds4:-0}" -gt "${seconds3:-0}" ] ||
    fail "paused: $frames3 frames at $seconds3 s, then $frames4 at $seconds4 s"
  T send-keys -t "$current" Space
  sleep 2.2
  read -r frames5 seconds5 <<< "$(totals)"
  [ "${frames5:-0}" -gt "${frames4:-0}" ] || fail "Space again: $frames5 frames at $seconds5 s after $frames4"
  expect "Space again: the status line says 60 frames/s" status_is "helix16 - 60 frames/s"

  # F10 while paused ends the program within 50 ms with status 0, the terminal restored.
  T send-keys -t "$current" Space
  sleep 0.3
  T send-keys -t "$current" F10
  start_ns=$(date +%s%N)
  while ! program_gone && [ $((($(date +%s%N) - start_ns) / 1000000)) -lt 1000 ]; do sleep 0.002; done
  ended_ms=$((($(date +%s%N) - start_ns) / 1000000))
  echo "F10 while paused: ended after $ended_ms ms"
  expect "F10 while paused: ended after $ended_ms ms, expected $end_limit_ms at most" \
    [ "$ended_ms" -le "$end_limit_ms" ]
  expect_terminal_restored 0
done

# 10. The speed keys typed at the prompt go to the answer: -5 is -5 (no circle is drawn).
start minus-answer TERM=tmux-256color LANG=C.UTF-8 LC_ALL=C.UTF-8
answer -5
T send-keys -t "$current" F9
sleep 2.3
expect "-5 at the prompt: frames and no circle" eval \
  "area_row 29 | grep -qE '^Total frames drawn: [1-9][0-9]*  Total circles drawn: 0  '"
expect "-5 at the prompt: the status line says unpaced" status_is helix16
T send-keys -t "$current" F10
expect_terminal_restored 0

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "terminal screen: all checks passed"
