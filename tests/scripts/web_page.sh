#!/usr/bin/env bash
# The web page (make web, build-web/index.html) in headless Chromium, served as a plain static
# server serves it: the prompt's pixels the replay tool's view exactly, at scale 1 in a 640 x 480
# window and as 2 x 2 blocks centred in a larger one; the pace in the title after + and -
# presses and Space; F10 ending the program and the page saying so. And for a table of counts,
# the page's picture after 1 and 400 frames (&frames=N) the replay tool's view. Then, through the
# DevTools protocol as a person would use it (lib/page_person.js): the prompt exactly at each
# window size, 40, Enter and F9 giving the statistics' three lines whole, - six times the 60
# frames/s title, F10 the end, and each of those keys kept from the browser.
# Usage: web_page.sh BUILD_DIR (this machine's build, with helix16-replay). HELIX16_WEB_BUILD
# names another WebAssembly build folder. Exit 77 (skipped) without node, Chromium or the page.
set -uo pipefail

native=$(cd "${1:?usage: web_page.sh BUILD_DIR}" && pwd)
source_dir=${HELIX16_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
web=${HELIX16_WEB_BUILD:-$source_dir/build-web}
skip() {
  echo "SKIP: $*"
  exit 77
}
command -v node > /dev/null || skip "node is missing (tools/install-deps.sh web installs it)"
browser=$(command -v chromium || command -v chromium-browser) || skip "Chromium is missing"
for file in index.html helix16.js helix16.wasm; do
  [ -f "$web/$file" ] || skip "no $web/$file (make web builds it)"
done
"$native/helix16-replay" --version > /dev/null 2>&1 ||
  skip "$native/helix16-replay does not run on this machine"

work=$(mktemp -d)
port=$((20000 + RANDOM % 20000))
node "$source_dir/tests/scripts/lib/serve_static.js" "$web" "$port" &
server=$!
trap 'kill "$server" 2> /dev/null; rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
pixels() { node "$source_dir/tests/scripts/lib/png_pixels.js" "$1" "$2"; }
# The browser's clock is virtual: it runs the page for so many of its milliseconds.
browse() {
  timeout -s KILL 120 "$browser" --headless=new --no-sandbox --disable-gpu --hide-scrollbars \
    --virtual-time-budget=4000 "$@" 2> /dev/null
}
page=http://127.0.0.1:$port/index.html
for _ in $(seq 50); do
  node -e "require('http').get('$page', () => process.exit(0)).on('error', () => process.exit(1))" &&
    break
  sleep 0.1
done

printf 'wait-input\nview %s/prompt.png\n' "$work" > "$work/script"
"$native/helix16-replay" "$work/script" && pixels "$work/prompt.png" "$work/prompt.rgb" ||
  { echo "FAIL: the replay tool's view of the prompt"; exit 1; }

# --- The picture: exact, whole-number scales, centred. ---
for size in 640x480 1300x1000 2000x1500; do
  browse --window-size="${size/x/,}" --screenshot="$work/page-$size.png" "$page" > /dev/null
  pixels "$work/page-$size.png" "$work/page-$size.rgb" ||
    { fail "$size: no screenshot of the page"; continue; }
  node -e '
    const fs = require("fs");
    const [shot, view, w, h] = process.argv.slice(1);
    const d = fs.readFileSync(shot), ref = fs.readFileSync(view), W = +w, H = +h;
    const scale = Math.max(1, Math.floor(Math.min(W / 640, H / 480)));
    const ox = (W - 640 * scale) >> 1, oy = (H - 480 * scale) >> 1;
    for (let y = 0; y < 480 * scale; ++y)
      for (let x = 0; x < 640 * scale; ++x)
        for (let k = 0; k < 3; ++k)
          if (d[((oy + y) * W + ox + x) * 3 + k] !== ref[((y / scale | 0) * 640 + (x / scale | 0)) * 3 + k]) {
            console.error(`scale ${scale}: pixel ${x},${y} differs`);
            process.exit(1);
          }
    for (let y = 0; y < H; ++y)
      for (let x = 0; x < W; ++x)
        if ((x < ox || x >= ox + 640 * scale || y < oy || y >= oy + 480 * scale) &&
            (d[(y * W + x) * 3] | d[(y * W + x) * 3 + 1] | d[(y * W + x) * 3 + 2]) !== 0) {
          console.error(`scale ${scale}: ${x},${y} outside the picture is not black`);
          process.exit(1);
        }' "$work/page-$size.rgb" "$work/prompt.rgb" "${size%x*}" "${size#*x}" ||
    fail "$size: the page's picture is not the prompt's view, whole-number scaled and centred"
done

# --- The animation: the page's picture after so many frames is the replay tool's view. ---
for count in 1 2.625 61 100; do
  for n in 1 400; do
    printf 'answer %s\nframes %s\nview %s/view-%s-%s.png\n' "$count" "$n" "$work" "$count" "$n" > "$work/script"
    "$native/helix16-replay" "$work/script" &&
      pixels "$work/view-$count-$n.png" "$work/view-$count-$n.rgb" ||
      { fail "count $count, frame $n: the replay tool's view"; continue; }
    browse --window-size=640,480 --screenshot="$work/shot-$count-$n.png" \
      "$page?type=$count%0A&frames=$n" > /dev/null
    pixels "$work/shot-$count-$n.png" "$work/shot-$count-$n.rgb" &&
      cmp -s "$work/shot-$count-$n.rgb" "$work/view-$count-$n.rgb" ||
      fail "count $count, frame $n: the page's picture is not the replay tool's view"
  done
done

# --- The title names the pace; F10 ends the program and the page says so. ---
# (A + in the query is a space: %2B.)
title() { browse --dump-dom "$page?type=60%0A&keys=$1" | sed -n 's:.*<title>\(.*\)</title>.*:\1:p'; }
while IFS='|' read -r keys expected; do
  got=$(title "$keys")
  [ "$got" = "$expected" ] || fail "keys $keys: the title is \"$got\", not \"$expected\""
done << 'TABLE'
F9|helix16
-|helix16 - 10000 frames/s
-,-|helix16 - 3000 frames/s
-,-,%2B|helix16 - 10000 frames/s
Space|helix16 - paused
Space,Space|helix16
TABLE
dom=$(browse --dump-dom "$page?type=60%0A&keys=F10")
grep -q 'The program has ended. Reload the page to start it again.' <<< "$dom" ||
  fail "F10: the page does not say that the program has ended"

# --- As a person uses it: keys through the browser's input, the window resized, screenshots. ---
printf 'wait-input\ntype FPS:0123456789.%% Press<>tohidestaic\nwait-input\nview %s/glyphs.png\n' \
  "$work" > "$work/script"
"$native/helix16-replay" "$work/script" && pixels "$work/glyphs.png" "$work/glyphs.rgb" ||
  fail "the replay tool's view of the glyphs"
timeout -s KILL 180 node --experimental-websocket "$source_dir/tests/scripts/lib/page_person.js" \
  "$browser" "$page" "$work" ||
  fail "the page used as a person would"

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "PASS"
