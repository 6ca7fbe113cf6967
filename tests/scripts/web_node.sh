#!/usr/bin/env bash
# The WebAssembly build (make web, into build-web/ beside the sources) run under node against
# this machine's build: for a table of counts, the replay tool's state, raw screen and view after
# 1, 400 and 2000 frames, and the benchmark's --frames run's state and raw screen (with the
# frame threads of its own choice and with none), the same bytes as this machine's replay tool
# writes. The views are compared by their pixels: without libpng the WebAssembly replay tool
# writes its PNGs uncompressed. And the benchmark's timed run on its own frame threads ends.
# Usage: web_node.sh BUILD_DIR (this machine's build, with helix16-replay). HELIX16_WEB_BUILD
# names another WebAssembly build folder. Exit 77 (skipped) without emcc, node or a WebAssembly
# build.
set -uo pipefail

native=$(cd "${1:?usage: web_node.sh BUILD_DIR}" && pwd)
source_dir=${HELIX16_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
web=${HELIX16_WEB_BUILD:-$source_dir/build-web}
skip() {
  echo "SKIP: $*"
  exit 77
}
for tool in emcc node; do
  command -v "$tool" > /dev/null || skip "$tool is missing (tools/install-deps.sh web installs it)"
done
for js in "$web/helix16-replay.js" "$web/helix16-bench.js"; do
  [ -f "$js" ] || skip "no $js (make web builds it)"
done
"$native/helix16-replay" --version > /dev/null 2>&1 ||
  skip "$native/helix16-replay does not run on this machine"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
# Plain node, as a user runs the tools (their loader keeps from node's fetch by itself).
on_node() { timeout -s KILL 300 node "$@"; }
pixels() { node "$source_dir/tests/scripts/lib/png_pixels.js" "$1" "$2"; }

# shellcheck source=lib/frames_script.sh
. "$(dirname "$0")/lib/frames_script.sh"
counts=(1 2.625 60 61 100)
frames=(1 400 2000)
for count in "${counts[@]}"; do
  dir=$work/count-$count
  mkdir -p "$dir/native" "$dir/web"
  frames_script "$count" "${frames[@]}" > "$dir/script"
  (cd "$dir/native" && "$native/helix16-replay" ../script) ||
    { fail "count $count: this machine's replay tool failed"; continue; }
  (cd "$dir/web" && on_node "$web/helix16-replay.js" ../script) ||
    { fail "count $count: the WebAssembly replay tool failed"; continue; }
  for n in "${frames[@]}"; do
    for file in "$n.json" "$n.raw"; do
      cmp -s "$dir/native/$file" "$dir/web/$file" ||
        fail "count $count, frame $n: the WebAssembly replay tool's $file differs from this machine's"
    done
    if pixels "$dir/native/$n.png" "$dir/native/$n.rgb" && pixels "$dir/web/$n.png" "$dir/web/$n.rgb"; then
      cmp -s "$dir/native/$n.rgb" "$dir/web/$n.rgb" ||
        fail "count $count, frame $n: the WebAssembly replay tool's view differs from this machine's"
    else
      fail "count $count, frame $n: a view does not decode"
    fi
    for threads in "" "--threads 0 --bands 0"; do
      # shellcheck disable=SC2086 # the options are words
      (cd "$dir/web" && on_node "$web/helix16-bench.js" --frames "$n" --count "$count" $threads \
        --state "bench-$n.json" --attrs "bench-$n.raw" > /dev/null) ||
        { fail "count $count, frame $n ${threads:-(own threads)}: the WebAssembly benchmark failed"; continue; }
      cmp -s "$dir/native/$n.json" "$dir/web/bench-$n.json" ||
        fail "count $count, frame $n ${threads:-(own threads)}: the WebAssembly benchmark's state differs"
      cmp -s "$dir/native/$n.raw" "$dir/web/bench-$n.raw" ||
        fail "count $count, frame $n ${threads:-(own threads)}: the WebAssembly benchmark's raw screen differs"
    done
  done
done
echo "replay and benchmark: counts ${counts[*]}, frames ${frames[*]} compared"

# The benchmark's timed run on its own choice of frame threads ends, and made frames: at 100
# points a colour the choice has workers and bands.
on_timer() { timeout -s KILL 60 node "$web/helix16-bench.js" "$@"; }
line=$(on_timer --count 100 --seconds 1 | tail -n 1)
[[ $line =~ ^fps=[0-9.]+\ .*frames=([0-9]+)\ .*workers=([0-9]+)\ bands=([0-9]+)$ ]] &&
  [ "${BASH_REMATCH[1]}" -gt 0 ] && [ "${BASH_REMATCH[2]}" -gt 0 ] ||
  fail "the benchmark's timed run on its own threads: \"$line\""

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "PASS"
