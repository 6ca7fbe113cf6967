#!/usr/bin/env bash
# The ways out of the window screen that window_real.sh leaves to this script, on a real X server
# (Xvfb with a window manager): SIGINT, SIGTERM (in full screen) and SIGHUP (at the prompt) end
# the program by the signal, 128 + n from the shell; SIGSEGV and SIGABRT from outside take the
# crash path and end by the signal too (139, 134); Ctrl+C typed in the terminal the program was
# started from is a SIGINT (130) and leaves that terminal as it was; the display server going away
# ends it with a non-zero status and the reason; no display server at all is a fatal failure at
# start (1, the reason on standard error). After each the window is gone and the screen is as
# it was. Usage: exits_window.sh BUILD_DIR. Exit 77 (skipped) without the tools or SDL2.
set -uo pipefail

build=$(cd "${1:?usage: exits_window.sh BUILD_DIR}" && pwd)
program=$build/helix16

skip() {
  echo "SKIP: $*"
  exit 77
}
for tool in Xvfb xdotool xdpyinfo openbox wmctrl; do
  command -v "$tool" > /dev/null || skip "$tool is missing (tools/install-deps.sh test installs it)"
done
[ -x "$program" ] || skip "$program was not built"
ldd "$program" | grep -q 'libSDL2' || skip "helix16 was built without the window screen (SDL2)"

scratch=$(mktemp -d /tmp/helix16-exits-window-XXXXXX)
xvfb_pid=
wm_pid=
program_pid=
socket=helix16-exits-window-$$
failures=0
current=""
fail() {
  echo "FAIL [$current]: $*"
  failures=$((failures + 1))
  [ -s "$scratch/$current.err" ] && { echo "---- stderr ----"; head -n 30 "$scratch/$current.err"; }
}
stop() {  # pid: ends a process of this script and waits for it
  [ -n "$1" ] || return 0
  kill "$1" 2> /dev/null && timeout 5 tail --pid="$1" -f /dev/null
}
cleanup() {
  command -v tmux > /dev/null && tmux -L "$socket" kill-server > /dev/null 2>&1
  for pid in $program_pid $wm_pid $xvfb_pid; do stop "$pid"; done
  rm -rf "$scratch"
}
trap cleanup EXIT

# Starts an X server of its own (it picks a free display) and a window manager on it.
start_x() {
  rm -f "$scratch/display"
  Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3> "$scratch/display" \
    > "$scratch/xvfb.log" 2>&1 &
  xvfb_pid=$!
  timeout 15 bash -c "until [ -s '$scratch/display' ]; do sleep 0.05; done" ||
    { echo "FAIL: Xvfb did not start"; cat "$scratch/xvfb.log"; exit 1; }
  DISPLAY=:$(head -n 1 "$scratch/display")
  export DISPLAY
  XDG_CONFIG_HOME=$scratch XDG_CACHE_HOME=$scratch openbox --sm-disable > "$scratch/wm.log" 2>&1 &
  wm_pid=$!
  timeout 15 bash -c 'until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"
    do sleep 0.05; done' || { echo "FAIL: the window manager did not start"; exit 1; }
}
unset WAYLAND_DISPLAY
start_x
screen_size=$(xdpyinfo | awk '/dimensions:/ {print $2}')

find_window() { timeout 15 xdotool search --sync --name '^helix16$' 2> /dev/null | head -n 1; }
no_window() { [ -z "$(xdotool search --name '^helix16$' 2> /dev/null)" ]; }

start_program() {  # name
  current=$1
  SDL_VIDEODRIVER=x11 "$program" < /dev/null > "$scratch/$current.out" 2> "$scratch/$current.err" &
  program_pid=$!
  window=$(find_window)
  [ -n "$window" ] || { fail "no window named helix16 appeared"; return 1; }
}
answer() {
  timeout 10 xdotool type --window "$window" "$1"
  timeout 10 xdotool key --window "$window" Return
  sleep 1
}

# Waits up to 10 s for the program to end and sets `status` (empty when it did not end).
await_end() {
  status=
  if timeout 10 tail --pid="$program_pid" -f /dev/null; then
    wait "$program_pid" 2> /dev/null
    status=$?
  fi
}

# The program ended with `expected` and the screen is as it was: no window of it left, the
# screen's size unchanged.
expect_ended() {  # expected status
  await_end
  if [ -z "$status" ]; then
    fail "still running 10 s after the way out"
    stop "$program_pid"
  elif [ "$status" != "$1" ]; then
    fail "exit status $status, expected $1"
  fi
  program_pid=
  timeout 5 bash -c "until [ -z \"\$(xdotool search --name '^helix16\$' 2>/dev/null)\" ]; do
    sleep 0.1; done" || fail "a helix16 window is left on the screen"
  [ "$(xdpyinfo | awk '/dimensions:/ {print $2}')" = "$screen_size" ] ||
    fail "the screen is no longer $screen_size"
}
expect_quiet() { [ -s "$scratch/$current.err" ] && fail "standard error is not empty"; }

# 1. SIGINT during the animation (130).
if start_program sigint; then
  answer 10
  kill -INT "$program_pid"
  expect_ended 130
  expect_quiet
fi

# 2. SIGTERM in full screen (143): the window goes, the desktop keeps its size.
if start_program sigterm-fullscreen; then
  answer 30
  timeout 10 xdotool key --window "$window" alt+Return
  sleep 1
  kill -TERM "$program_pid"
  expect_ended 143
  expect_quiet
fi

# 3. SIGHUP while the prompt waits for its answer (129).
if start_program sighup-prompt; then
  timeout 10 xdotool type --window "$window" 12
  sleep 0.5
  kill -HUP "$program_pid"
  expect_ended 129
  expect_quiet
fi

# 4. Crash signals from outside: the crash handler runs, then the signal ends the program.
for crash in SEGV:139 ABRT:134; do
  if start_program "sig${crash%%:*}"; then
    answer 10
    kill -"${crash%%:*}" "$program_pid"
    expect_ended "${crash##*:}"
  fi
done

# 5. Ctrl+C typed in the terminal the program was started from: the terminal sends SIGINT (130);
# the window screen never touches that terminal, so its modes stay as they were.
if command -v tmux > /dev/null; then
  current=ctrl-c-in-terminal
  cat > "$scratch/run.sh" << 'WRAPPER'
#!/bin/sh
name=$1 scratch=$2 program=$3
trap : INT  # the wrapper outlives the Ctrl+C; caught, not ignored, so the program still gets it
stty -g > "$scratch/$name.modes-before"
sh -c 'echo $$ > "$0"; exec "$1" 2> "$2"' "$scratch/$name.pid" "$program" "$scratch/$name.err"
echo "EXIT=$?" > "$scratch/$name.exit"
stty -g > "$scratch/$name.modes-after"
exec sleep 600
WRAPPER
  tmux -L "$socket" -f /dev/null new-session -d -s "$current" -x 100 -y 40 \
    env DISPLAY="$DISPLAY" SDL_VIDEODRIVER=x11 TERM=tmux-256color \
    sh "$scratch/run.sh" "$current" "$scratch" "$program"
  window=$(find_window)
  if [ -z "$window" ]; then
    fail "no window named helix16 appeared"
  else
    answer 10
    tmux -L "$socket" send-keys -t "$current" C-c
    timeout 10 bash -c "until [ -f '$scratch/$current.exit' ]; do sleep 0.1; done" ||
      fail "still running 10 s after Ctrl+C"
    grep -qx 'EXIT=130' "$scratch/$current.exit" 2> /dev/null ||
      fail "exit status $(cat "$scratch/$current.exit" 2> /dev/null), expected EXIT=130"
    cmp -s "$scratch/$current.modes-before" "$scratch/$current.modes-after" ||
      fail "the terminal's modes changed"
    timeout 5 bash -c "until [ -z \"\$(xdotool search --name '^helix16\$' 2>/dev/null)\" ]; do
      sleep 0.1; done" || fail "a helix16 window is left on the screen"
    expect_quiet
  fi
  tmux -L "$socket" kill-server > /dev/null 2>&1
else
  echo "note: tmux not found, Ctrl+C in the starting terminal not tried"
fi

# 6. The display server goes away under the running program: it must end, with a non-zero
# status that is not a crash (the X library ends it; what it says is shown in the log).
if start_program server-gone; then
  answer 10
  stop "$wm_pid"
  stop "$xvfb_pid"
  wm_pid=
  xvfb_pid=
  await_end
  if [ -z "$status" ]; then
    fail "still running 10 s after the display server went away"
    stop "$program_pid"
  elif [ "$status" = 0 ] || [ "$status" -ge 128 ]; then
    fail "exit status $status, expected a failure's (1..127)"
  fi
  program_pid=
  # What is said then is the X library's own (and not always the same), so it is only shown.
  echo "server-gone: status $status, standard error: $(head -c 200 "$scratch/$current.err")"
fi

# 7. No display server answers and standard input is no terminal: nothing to run on, a fatal
# failure at start (1), the display named with the reason and then the terminal's, under a
# timeout so that waiting for a key is a failure. (The D-Bus library that SDL starts keeps an
# allocation that LeakSanitizer would add to standard error.)
current=no-server
ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 DISPLAY=:7999 timeout 20 "$program" < /dev/null > "$scratch/$current.out" 2> "$scratch/$current.err"
status=$?
[ "$status" = 1 ] || fail "exit status $status, expected 1"
grep -qx 'helix16: cannot open display :7999 (no X server at /tmp/.X11-unix/X7999: .*)' \
  "$scratch/$current.err" || fail "the display is not named with the reason on standard error"
grep -q 'no screen to run on.*terminal' "$scratch/$current.err" ||
  fail "no reason on standard error"
[ "$(wc -l < "$scratch/$current.err")" = 2 ] || fail "more than the two lines on standard error"
[ -s "$scratch/$current.out" ] && fail "standard output is not empty"

if [ "$failures" -gt 0 ]; then
  echo "exits_window: $failures check(s) failed"
  exit 1
fi
echo "exits_window: all checks passed"
