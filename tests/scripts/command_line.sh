#!/usr/bin/env bash
# The command line of the three executables, as a table: --help and --version exit 0 with their
# texts; an unknown option, a bad value or a missing one exits 2 with one line on standard error
# naming it. Each case runs on a terminal of its own (a pseudo-terminal), once with no display and
# once beside a live X server where there is one, and must end within a second having taken no
# screen: nothing but its text on the terminal (no control sequence), the terminal's modes as they
# were, and nothing left running. Usage: command_line.sh BUILD_DIR.
set -uo pipefail

build=$(cd "${1:?usage: command_line.sh BUILD_DIR}" && pwd)
source_dir=${HELIX16_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
command -v script > /dev/null || { echo "SKIP: script (util-linux) is missing"; exit 77; }
version=$(sed -nE 's/^project\(helix16 VERSION ([0-9.]+).*/\1/p' "$source_dir/CMakeLists.txt")
[ -n "$version" ] || { echo "FAIL: no version in CMakeLists.txt"; exit 1; }

work=$(mktemp -d /tmp/helix16-cli-XXXXXX)
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2> /dev/null
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() {
  echo "FAIL [$*]"
  failures=$((failures + 1))
}

# A display to be tempted by, where there is an X server to start.
displays=("")
if command -v Xvfb > /dev/null; then
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3> "$work/display" > /dev/null 2>&1 &
  xvfb_pid=$!
  if timeout 15 bash -c "until [ -s '$work/display' ]; do sleep 0.05; done"; then
    displays+=(":$(head -n 1 "$work/display")")
  fi
fi

# exe | arguments | status | what standard output holds (a grep -E pattern, or "" for nothing)
# | the one line of standard error ("" for none)
cases=(
  "helix16|--help|0|^Usage: helix16 \[--help . --version\]$|"
  "helix16|--version|0|^helix16 $version$|"
  "helix16|-x|2||helix16: takes no options (try --help)"
  "helix16|--count 5|2||helix16: takes no options (try --help)"
  "helix16|--help --version|2||helix16: takes no options (try --help)"
  "helix16|25|2||helix16: takes no options (try --help)"
  "helix16-replay|--help|0|^  steps N .*safe points$|"
  "helix16-replay|--version|0|^helix16-replay $version$|"
  "helix16-replay|--frames|2||helix16-replay: unknown option --frames (try --help)"
  "helix16-replay|one two|2||helix16-replay: takes one script at most (try --help)"
  "helix16-replay|$work/no-such-script|2||helix16-replay: cannot read $work/no-such-script"
  "helix16-bench|--help|0|^Usage: helix16-bench |"
  "helix16-bench|--version|0|^helix16-bench $version$|"
  "helix16-bench|--count abc|2||helix16-bench: --count abc: not a number"
  "helix16-bench|--count 500|2||helix16-bench: --count 500: more than 100 points a colour"
  "helix16-bench|--count 1e40|2||helix16-bench: --count 1e40: not a number"
  "helix16-bench|--count 5x|2||helix16-bench: --count 5x: not a number"
  "helix16-bench|--seconds abc|2||helix16-bench: --seconds abc: not a number"
  "helix16-bench|--seconds 0|2||helix16-bench: --seconds 0: not above 0"
  "helix16-bench|--seconds -1|2||helix16-bench: --seconds -1: not above 0"
  "helix16-bench|--seconds inf|2||helix16-bench: --seconds inf: not a number"
  "helix16-bench|--every 0|2||helix16-bench: --every 0: not above 0"
  "helix16-bench|--every x|2||helix16-bench: --every x: not a number"
  "helix16-bench|--every 1 --frames 3|2||helix16-bench: --every times the program's run: not with --frames, --pace or --limit"
  "helix16-bench|--count|2||helix16-bench: --count needs a value"
  "helix16-bench|--count 10 --seconds|2||helix16-bench: --seconds needs a value"
  "helix16-bench|--screen nowhere|2||helix16-bench: --screen nowhere: not headless, window, terminal, sixel or kitty"
  "helix16-bench|--fast|2||helix16-bench: unknown option --fast (try --help)"
  "helix16-bench|--pace --count abc|2||helix16-bench: --count abc: not a number"
  "helix16-bench|--micro --bogus|2||helix16-bench: unknown option --bogus (try --help)"
  "helix16-bench|--frames|2||helix16-bench: --frames needs a value"
  "helix16-bench|--frames -1|2||helix16-bench: --frames -1: not a whole number from 0"
  "helix16-bench|--frames 2.5|2||helix16-bench: --frames 2.5: not a whole number from 0"
  "helix16-bench|--frames +3|2||helix16-bench: --frames +3: not a whole number from 0"
  "helix16-bench|--frames 99999999999999999999|2||helix16-bench: --frames 99999999999999999999: too many"
  "helix16-bench|--frames 3 --seconds 2|2||helix16-bench: --frames runs so many frames: not with --seconds"
  "helix16-bench|--frames 3 --limit|2||helix16-bench: --frames runs the program: not with --pace or --limit"
  "helix16-bench|--frames 3 --state $work/none/s.json|2||helix16-bench: --state $work/none/s.json: No such file or directory"
  "helix16-bench|--frames 3 --attrs $work|2||helix16-bench: --attrs $work: Is a directory"
  "helix16-bench|--state $work/s.json|2||helix16-bench: --state and --attrs write what a run of --frames leaves"
)

# The inside of the pseudo-terminal: modes before and after, the status and the time taken.
cat > "$work/inside.sh" << 'INSIDE'
#!/bin/sh
out=$1
shift
stty -g > "$out.modes-before"
start=$(date +%s%N)
"$@" 2> "$out.err"
echo $? > "$out.status"
echo $((($(date +%s%N) - start) / 1000000)) > "$out.ms"
stty -g > "$out.modes-after"
INSIDE

n=0
for row in "${cases[@]}"; do
  IFS='|' read -r exe arguments status stdout_pattern stderr_line <<< "$row"
  for display in "${displays[@]}"; do
    n=$((n + 1))
    out=$work/$n
    where=${display:-no display}
    what="$exe $arguments ($where)"
    # shellcheck disable=SC2086
    ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 DISPLAY=$display \
      timeout 10 script -q -e -c "sh $work/inside.sh $out $build/$exe $arguments" /dev/null \
      < /dev/null > "$out.tty"
    tr -d '\r' < "$out.tty" > "$out.out"
    if ! [ -f "$out.status" ]; then
      fail "$what: did not end (killed after 10 s)"
      continue
    fi
    [ "$(cat "$out.status")" = "$status" ] ||
      fail "$what: exit status $(cat "$out.status"), expected $status"
    [ "$(cat "$out.ms")" -lt 1000 ] || fail "$what: took $(cat "$out.ms") ms"
    if [ -n "$stdout_pattern" ]; then
      grep -qE -- "$stdout_pattern" "$out.out" || fail "$what: standard output lacks /$stdout_pattern/"
    else
      [ -s "$out.out" ] && fail "$what: wrote to standard output: $(head -c 200 "$out.out")"
    fi
    if [ -n "$stderr_line" ]; then
      [ "$(cat "$out.err")" = "$stderr_line" ] && [ "$(wc -l < "$out.err")" = 1 ] ||
        fail "$what: standard error is '$(cat "$out.err")', expected the one line '$stderr_line'"
    else
      [ -s "$out.err" ] && fail "$what: wrote to standard error: $(head -c 200 "$out.err")"
    fi
    LC_ALL=C grep -q $'\e' "$out.tty" && fail "$what: sent control sequences to the terminal"
    cmp -s "$out.modes-before" "$out.modes-after" || fail "$what: changed the terminal's modes"
  done
done
# Nothing of any case is left running.
pgrep -f "^$build/helix16" > /dev/null && fail "a program is still running"

if [ "$failures" -ne 0 ]; then
  echo "command_line: $failures check(s) failed"
  exit 1
fi
echo "command_line: all $n runs passed (displays: ${displays[*]:-none})"
