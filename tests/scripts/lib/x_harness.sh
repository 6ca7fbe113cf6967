# Shared ground of the window tests: skipping and failing, the tools they need, a scratch folder,
# an X server of their own (Xvfb, which picks a free display itself) with a window manager, the
# cleanup of everything started, and the window's geometry. Sourced by a script that has set
# `program` (the program), `out` (the folder for logs and screenshots) and `x_tools` (the tools it
# needs besides the server's); `screen_width` and `screen_height` may be set first (1600 x 1200),
# and `x_window=no` where the program is not to open a window of its own.

skip() {
  echo "SKIP: $*"
  exit 77
}
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

for tool in Xvfb xdotool xwininfo xprop openbox $x_tools; do
  command -v "$tool" >/dev/null || skip "$tool is missing (tools/install-deps.sh test installs it)"
done
[ -x "$program" ] || { echo "FAIL: $program was not built"; exit 1; }
# A script that drives the program in a terminal's window sets x_window=no: it needs no SDL2.
if [ "${x_window:-yes}" = yes ]; then
  ldd "$program" | grep -q 'libSDL2' || skip "helix16 was built without the window screen (SDL2)"
fi

rm -rf "$out"
mkdir -p "$out"
scratch=$(mktemp -d /tmp/helix16-window-XXXXXX)
xvfb_pid=
wm_pid=
program_pid=
cleanup() {
  for pid in $program_pid $wm_pid $xvfb_pid; do
    kill "$pid" 2>/dev/null &&
      { timeout 5 tail --pid="$pid" -f /dev/null || kill -KILL "$pid" 2>/dev/null; }
  done
  rm -rf "$scratch"
}
trap cleanup EXIT

screen_width=${screen_width:-1600}
screen_height=${screen_height:-1200}
# Several X tests start their servers at once; a server that has named its display but then
# takes no connections (seen once with many starting together) is stopped and started again.
unset WAYLAND_DISPLAY
for attempt in 1 2 3; do
  rm -f "$scratch/display"
  Xvfb -displayfd 3 -screen 0 "${screen_width}x${screen_height}x24" -nolisten tcp \
    3>"$scratch/display" >"$out/xvfb.log" 2>&1 &
  xvfb_pid=$!
  timeout 15 bash -c "until [ -s '$scratch/display' ]; do sleep 0.05; done" ||
    { echo "FAIL: Xvfb did not start"; cat "$out/xvfb.log"; exit 1; }
  DISPLAY=:$(head -n 1 "$scratch/display")
  export DISPLAY
  timeout 15 bash -c 'until xprop -root >/dev/null 2>&1; do sleep 0.05; done' && break
  echo "the X server on $DISPLAY takes no connections (attempt $attempt)"
  kill "$xvfb_pid" 2>/dev/null
  wait "$xvfb_pid" 2>/dev/null
  [ "$attempt" = 3 ] && { echo "FAIL: Xvfb takes no connections"; cat "$out/xvfb.log"; exit 1; }
done

XDG_CONFIG_HOME=$scratch XDG_CACHE_HOME=$scratch openbox --sm-disable >"$out/wm.log" 2>&1 &
wm_pid=$!
timeout 15 bash -c 'until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
  sleep 0.05; done' || { echo "FAIL: the window manager did not start"; cat "$out/wm.log"; exit 1; }

# Sets win_x, win_y, win_w, win_h to the inside of the window $window on the screen.
geometry() {
  local info
  info=$(timeout 10 xwininfo -id "$window")
  win_x=$(awk '/Absolute upper-left X/ {print $NF}' <<<"$info")
  win_y=$(awk '/Absolute upper-left Y/ {print $NF}' <<<"$info")
  win_w=$(awk '/^ *Width:/ {print $NF}' <<<"$info")
  win_h=$(awk '/^ *Height:/ {print $NF}' <<<"$info")
}
