#!/usr/bin/env bash
# The window's picture at every size: the largest whole-number scale that fits, centred, with
# each glyph cell read back exactly from a screenshot, and a window smaller than 640 x 480 showing
# the whole picture scaled down with its shape kept. On a real X server (Xvfb with a window
# manager); the picture is a still one (no points, the hint on row 3), its reference drawn by the
# replay tool. Screenshots are kept in BUILD_DIR/window_scale/. Usage: window_scale.sh BUILD_DIR.
set -uo pipefail

build=$(cd "${1:?usage: window_scale.sh BUILD_DIR}" && pwd)
program=$build/helix16
replay=$build/helix16-replay
out=$build/window_scale

x_tools="xwd convert compare"
[ -x "$replay" ] || { echo "FAIL: $replay was not built"; exit 1; }
# shellcheck source=lib/x_harness.sh
. "$(dirname "$0")/lib/x_harness.sh"

# The reference: the screen after an answer of 0 and two ticks, as the replay tool draws it.
printf 'answer 0\nframes 1\ntimer\nframes 1\ntimer\nframes 1\nscreenshot %s\n' "$out/reference.png" |
  "$replay" || { echo "FAIL: the replay tool could not draw the reference"; exit 1; }

# Leak checking stays off in a sanitizer build: the X11 libraries that SDL loads keep allocations.
ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 SDL_VIDEODRIVER=x11 \
  "$program" </dev/null >"$out/stdout" 2>"$out/stderr" &
program_pid=$!
window=$(timeout 15 xdotool search --sync --all --pid "$program_pid" --name '^helix16' | head -n 1)
[ -n "$window" ] || { echo "FAIL: no window named helix16 appeared"; cat "$out/stderr"; exit 1; }
timeout 10 xdotool type --window "$window" 0
timeout 10 xdotool key --window "$window" Return
sleep 2.5 # two ticks: the hint stands on row 3

# Resizes the window to $1 x $2 and takes a screenshot of its inside as $3.png.
resized_shot() {
  timeout 10 xdotool windowsize "$window" "$1" "$2"
  for _ in $(seq 50); do
    geometry
    [ "$win_w" = "$1" ] && [ "$win_h" = "$2" ] && break
    sleep 0.1
  done
  sleep 0.4 # a presentation at the new size
  timeout 20 xwd -root -silent |
    convert xwd:- -crop "${win_w}x${win_h}+${win_x}+${win_y}" +repage "png:$out/$3.png"
}
differing() { compare -metric AE "$1" "$2" null: 2>&1 | cut -d' ' -f1; }

# Whole-number scales: the picture at scale s, centred, each s x s block one pixel of the
# reference, and nothing but black around it.
for case in 1000x700:1 1300x980:2 1500x1100:2; do
  size=${case%:*} scale=${case#*:}
  w=${size%x*} h=${size#*x}
  resized_shot "$w" "$h" "scaled-$size"
  if [ "$win_w" != "$w" ] || [ "$win_h" != "$h" ]; then
    fail "$size: the window is ${win_w}x${win_h}"
    continue
  fi
  pw=$((640 * scale)) ph=$((480 * scale))
  left=$(((w - pw) / 2)) top=$(((h - ph) / 2))
  shot=$out/scaled-$size.png
  convert "$shot" -crop "${pw}x${ph}+${left}+${top}" +repage "$out/picture-$size.png"
  convert "$out/picture-$size.png" -sample 640x480 "$out/sampled-$size.png"
  convert "$out/sampled-$size.png" -sample "${pw}x${ph}" "$out/resampled-$size.png"
  n=$(differing "$out/sampled-$size.png" "$out/reference.png")
  [ "$n" = 0 ] || fail "$size: $n pixels of the picture at scale $scale, centred, differ from the reference"
  n=$(differing "$out/picture-$size.png" "$out/resampled-$size.png")
  [ "$n" = 0 ] || fail "$size: $n pixels break the ${scale}x${scale} blocks"
  black=$(convert "$shot" -fill white -draw "rectangle $left,$top $((left + pw - 1)),$((top + ph - 1))" \
    -fill white +opaque '#000000' -format '%[fx:round(w*h*(1-mean))]' info:)
  [ "$black" = $((w * h - pw * ph)) ] ||
    fail "$size: $black black pixels around the picture, expected $((w * h - pw * ph))"
  echo "$size: scale $scale at +$left+$top"
done

# Smaller than 640 x 480: the whole picture (its background is not black) scaled down to fit,
# 4:3, centred.
resized_shot 500 400 small
if [ "$win_w" != 500 ] || [ "$win_h" != 400 ]; then
  fail "500x400: the window is ${win_w}x${win_h}"
else
  box=$(convert "$out/small.png" -format '%@' info:)
  read -r bw bh bx by <<<"$(sed -E 's/([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)/\1 \2 \3 \4/' <<<"$box")"
  echo "500x400: the picture at ${bw}x${bh}+${bx}+${by}"
  [ "$bw" -ge 499 ] && [ "$bw" -le 500 ] && [ "$bh" -ge 374 ] && [ "$bh" -le 376 ] ||
    fail "500x400: the picture is ${bw}x${bh}, expected the whole of it at 500x375"
  [ "$bx" -le 1 ] && [ "$by" -ge 11 ] && [ "$by" -le 13 ] ||
    fail "500x400: the picture stands at +$bx+$by, expected it centred at +0+12"
fi

timeout 10 xdotool key --window "$window" F10
timeout 5 tail --pid="$program_pid" -f /dev/null
program_pid=

if [ "$failures" -gt 0 ]; then
  echo "window_scale: $failures check(s) failed; screenshots in $out"
  exit 1
fi
echo "window_scale: all checks passed"
