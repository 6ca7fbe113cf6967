# Shared ground of the terminal tests: a tmux server of their own in a scratch folder, checks
# that report failures with the pane and the program's standard error, polling, and the pane's
# wrapper that runs the program and notes its status and the terminal modes around it.
# Sourced by a script that has set `build` (the build folder), `exe` (the program) and
# `harness_name` (the server's name). Without tmux or a program built with the terminal screen
# the test is skipped (exit 77).

if ! command -v tmux > /dev/null; then
  echo "skipped: tmux not found"
  exit 77
fi
if [ ! -x "$exe" ]; then
  echo "skipped: $exe not built"
  exit 77
fi
if ! grep -qs '^HELIX16_HAVE_NCURSES:INTERNAL=ON' "$build/CMakeCache.txt" &&
   ! grep -qs '^NCURSESW_FOUND:INTERNAL=1' "$build/CMakeCache.txt"; then
  echo "skipped: built without the terminal screen"
  exit 77
fi

# The window must not be chosen, and the tmux client needs a UTF-8 locale to pass braille on.
unset DISPLAY WAYLAND_DISPLAY TMUX
export LANG=C.UTF-8 LC_ALL=C.UTF-8

work=$(mktemp -d)
socket=$harness_name-$$
cleanup() {
  tmux -L "$socket" kill-server > /dev/null 2>&1
  rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$socket"
  rm -rf "$work"
}
trap cleanup EXIT

T() { tmux -L "$socket" -f "$work/tmux.conf" "$@"; }
printf 'set -g default-terminal tmux-256color\nset -g history-limit 100\n' > "$work/tmux.conf"

failures=0
current=""
fail() {
  echo "FAIL [$current]: $*"
  failures=$((failures + 1))
  if [ -n "$current" ]; then
    echo "---- pane $current ----"
    T capture-pane -p -t "$current" 2> /dev/null | sed -n '1,45p'
    if [ -s "$work/$current.err" ]; then
      echo "---- stderr of $current ----"
      cat "$work/$current.err"
    fi
  fi
}

# Polls `command...` every 0.1 s until it succeeds or `seconds` have passed.
wait_until() {  # seconds, command...
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -ge "$deadline" ] && return 1
    sleep 0.1
  done
}
expect() {  # description, command...
  local what=$1
  shift
  "$@" || fail "$what"
}
expect_soon() {  # seconds, description, command...
  local seconds=$1 what=$2
  shift 2
  wait_until "$seconds" "$@" || fail "$what (waited $seconds s)"
}

screen_text() { T capture-pane -p -t "$current"; }
shows() { screen_text | grep -qF -- "$1"; }
# Braille patterns U+2801..U+28FF are the bytes E2 A0..A3 and one more in UTF-8.
shows_braille() { screen_text | LC_ALL=C grep -q $'\xe2[\xa0-\xa3]'; }
pane_flag() { T display-message -p -t "$current" "#{$1}"; }
exited() { [ -f "$work/$current.exit" ]; }
program_pid() { cat "$work/$current.pid"; }
program_gone() { ! kill -0 "$(program_pid)" 2> /dev/null; }
no_stderr() { ! [ -s "$work/$current.err" ]; }

# The pane's wrapper: notes the terminal modes, runs the program as a process of its own (its pid
# in NAME.pid), notes its exit status as the shell sees it and the modes again, and stays.
cat > "$work/run.sh" << 'WRAPPER'
#!/bin/sh
name=$1 work=$2 exe=$3
ulimit -c 0
stty -g > "$work/$name.modes-before"
printf 'shell-before-%s\n' "$name"
sh -c 'echo $$ > "$0"; exec "$1" 2> "$2"' "$work/$name.pid" "$exe" "$work/$name.err"
status=$?
stty -g > "$work/$name.modes-after"
printf 'shell-after-%s\n' "$name"
echo "EXIT=$status" > "$work/$name.exit"
exec sleep 600
WRAPPER

expect_status() {
  expect_soon 15 "the program ends" exited
  exited || return 1
  expect "exit status $1, got $(cat "$work/$current.exit")" grep -qx "EXIT=$1" "$work/$current.exit"
}

# The terminal as it was found: alternate screen left, cursor shown, keypad mode off, the modes
# of the line discipline back, the shell's lines showing and nothing of the program's.
expect_terminal_restored() {
  expect_status "$1" || return 1
  expect "alternate screen left" [ "$(pane_flag alternate_on)" = 0 ]
  expect "cursor shown" [ "$(pane_flag cursor_flag)" = 1 ]
  expect "keypad mode off" [ "$(pane_flag keypad_flag)$(pane_flag keypad_cursor_flag)" = 00 ]
  expect "terminal modes restored" cmp -s "$work/$current.modes-before" "$work/$current.modes-after"
  expect "the shell's lines show again" shows "shell-before-$current"
  expect "the shell goes on" shows "shell-after-$current"
  expect "the prompt is gone" eval '! shows "Points of each"'
  expect "the picture is gone" eval '! shows_braille'
}
