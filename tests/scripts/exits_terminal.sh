#!/usr/bin/env bash
# The ways out of the terminal screen that terminal_real.sh leaves to this script, each run for
# real in a tmux server of its own: SIGINT while the prompt waits for its answer, SIGHUP during
# the animation, the terminal itself going away (the pane killed, the hangup passed on by the
# shell), SIGABRT from outside (the crash path), and a fatal failure at start (a terminal type
# that terminfo does not know, and no terminal at all). After each the terminal must be as it was
# found and the status that of the way out: 128 + n from the shell for a signal, 1 with the
# reason on standard error for the failure.
# Usage: exits_terminal.sh BUILD_DIR. Exit 77 (skipped) without tmux or the terminal screen.
set -u

build=${1:?usage: exits_terminal.sh BUILD_DIR}
exe=$build/helix16

harness_name=helix16-exits
# shellcheck source=lib/tmux_harness.sh
. "$(dirname "$0")/lib/tmux_harness.sh"

# A wrapper that does what a login shell does when its terminal hangs up: passes the hangup on
# to the program, waits for it and notes how it ended.
cat > "$work/run-login.sh" << 'WRAPPER'
#!/bin/sh
name=$1 work=$2 exe=$3
ulimit -c 0
exec 3<&0
"$exe" <&3 2> "$work/$name.err" &
child=$!
echo "$child" > "$work/$name.pid"
trap 'kill -HUP "$child" 2> /dev/null' HUP
wait "$child"
status=$?
while kill -0 "$child" 2> /dev/null; do
  wait "$child"
  status=$?
done
echo "EXIT=$status" > "$work/$name.exit"
WRAPPER

# A wrapper that runs the program in a session of its own, so that no hangup signal reaches it
# when the terminal goes away: only its failing input tells.
cat > "$work/run-detached.sh" << 'WRAPPER'
#!/bin/sh
name=$1 work=$2 exe=$3
ulimit -c 0
exec 3<&0
setsid "$exe" <&3 2> "$work/$name.err" &
child=$!
echo "$child" > "$work/$name.pid"
trap '' HUP
wait "$child"
echo "EXIT=$?" > "$work/$name.exit"
WRAPPER

start() {  # name, environment words...
  current=$1
  shift
  T new-session -d -s "$current" -x 100 -y 40 \
    env "$@" sh "$work/${wrapper:-run.sh}" "$current" "$work" "$exe" ||
    fail "the session does not start"
}
start_program() {  # name: the program up and asking
  start "$1" TERM=tmux-256color
  expect_soon 15 "the prompt appears" shows "Points of each color(max 100)?"
}
answer() {
  T send-keys -t "$current" -l "$1"
  expect_soon 5 "the answer is echoed" shows "Points of each color(max 100)? $1"
  T send-keys -t "$current" Enter
  expect_soon 10 "the animation runs" shows_braille
}
# The terminal as it was found, and nothing on standard error either.
expect_restored() {
  expect_terminal_restored "$1" || return
  expect "nothing on standard error" no_stderr
}

# 1. SIGINT while the system waits for the answer, part of it typed: restored, then ended by
# the signal (130).
start_program sigint-prompt
T send-keys -t "$current" -l 12
expect_soon 5 "the keys are echoed" shows "Points of each color(max 100)? 12"
kill -INT "$(program_pid)"
expect_restored 130

# 2. SIGHUP during the animation with the statistics shown (129).
start_program sighup
answer 20
T send-keys -t "$current" F9
sleep 1.5
kill -HUP "$(program_pid)"
expect_restored 129

# 3. SIGABRT from outside: the crash path gives the terminal back, then the signal ends the
# program (134).
start_program sigabrt
answer 10
kill -ABRT "$(program_pid)"
expect_restored 134

# 4. The terminal goes away under the running program (its pane killed) and the shell passes
# the hangup on: the program must end by it (129), not hang on a terminal that is gone.
wrapper=run-login.sh start_program hangup
answer 10
T kill-pane -t "$current"
expect_soon 10 "the program ends once its terminal is gone" program_gone
expect_soon 5 "its status is noted" exited
exited && expect "exit status 129, got $(cat "$work/$current.exit")" \
  grep -qx "EXIT=129" "$work/$current.exit"
expect "nothing on standard error" no_stderr
program_gone || kill -KILL "$(program_pid)"

# 4b. The terminal goes away and no hangup signal reaches the program: it must notice by its
# input failing and end as the hangup would (129), without spinning on the dead terminal.
wrapper=run-detached.sh start_program hangup-unsignalled
answer 10
T kill-pane -t "$current"
expect_soon 10 "the program ends once its terminal is gone" program_gone
program_gone || kill -KILL "$(program_pid)"

# 5. A fatal failure at start: a terminal type terminfo does not know, and no display. Nothing
# is taken, so nothing needs giving back; the reason is on standard error, the status 1.
start fatal-term TERM=helix16-no-such-terminal
expect_status 1
expect "terminal modes untouched" cmp -s "$work/$current.modes-before" "$work/$current.modes-after"
expect "alternate screen never entered" [ "$(pane_flag alternate_on)" = 0 ]
expect "the shell goes on" shows "shell-after-$current"
expect "the reason on standard error" \
  grep -q 'no screen to run on.*terminal.*helix16-no-such-terminal' "$work/$current.err"

# 6. No terminal at all and no display: the same failure, with standard input closed, under a
# timeout so that a wait for a key that cannot come is a failure.
current=no-terminal
timeout 20 "$exe" < /dev/null > "$work/$current.out" 2> "$work/$current.err"
status=$?
expect "exit status 1, got $status" [ "$status" = 1 ]
expect "the reason on standard error" \
  grep -q 'no screen to run on.*not a terminal' "$work/$current.err"
expect "nothing on standard output" eval '! [ -s "$work/$current.out" ]'

if [ "$failures" -ne 0 ]; then
  echo "exits_terminal: $failures check(s) failed"
  exit 1
fi
echo "exits_terminal: all checks passed"
