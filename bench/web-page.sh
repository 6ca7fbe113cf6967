#!/usr/bin/env bash
# The web page's speed beside the node benchmark of the same build: build-web/ served as a plain
# static server serves it, the page in headless Chromium on its real clock answering the prompt
# with --count (?type=COUNT%0A&rate=1), and `node helix16-bench.js --threads 0`, in alternated
# runs. Prints each run's figures, then the medians: the page's frames a second (the median of
# its once-a-second figures after the first second, which holds the start), the node
# benchmark's, their ratio, and the time from the start of the page's load to its first picture.
# Run it under taskset to choose the cores.
#
#   bench/web-page.sh [--web DIR] [--count N] [--seconds S] [--runs R]
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/.." && pwd)
web=$source_dir/build-web
count=100
seconds=6
runs=5
while [ $# -gt 0 ]; do
  case $1 in
    --web) web=$2; shift 2 ;;
    --count) count=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    *) echo "web-page.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
browser=$(command -v chromium || command -v chromium-browser) ||
  { echo "web-page.sh: Chromium is missing" >&2; exit 2; }
for file in index.html helix16.js helix16.wasm helix16-bench.js; do
  [ -f "$web/$file" ] || { echo "web-page.sh: no $web/$file (make web builds it)" >&2; exit 2; }
done

port=$((20000 + RANDOM % 20000))
node "$source_dir/tests/scripts/lib/serve_static.js" "$web" "$port" &
server=$!
trap 'kill "$server" 2> /dev/null' EXIT
page="http://127.0.0.1:$port/index.html?type=$count%0A&rate=1"
for _ in $(seq 50); do
  node -e "require('http').get('$page', () => process.exit(0)).on('error', () => process.exit(1))" &&
    break
  sleep 0.1
done

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
run_page() {
  local out
  out=$(node --experimental-websocket "$source_dir/bench/web-page.js" "$browser" "$page" "$seconds")
  page_fps=$(sed -n 's/^helix16: \([0-9]*\) frames\/s.*/\1/p' <<< "$out" | tail -n +2 | median)
  first=$(sed -n 's/^helix16: first picture \([0-9]*\) ms.*/\1/p' <<< "$out")
  [ -n "$page_fps" ] && [ -n "$first" ] ||
    { echo "web-page.sh: the page printed no frame rate:" >&2; echo "$out" >&2; exit 1; }
}
run_node() {
  node_fps=$(node "$web/helix16-bench.js" --threads 0 --count "$count" --seconds 2 |
    sed -n 's/^fps=\([0-9.]*\) .*/\1/p' | tail -n 1)
}

echo "$count points a colour, $runs alternated runs (the page for $seconds s, node for 2 s)"
echo
echo "| run | page, frames/s | node, frames/s | page / node | first picture, ms |"
echo "| --- | --- | --- | --- | --- |"
pages=() nodes=() firsts=()
for ((r = 1; r <= runs; r++)); do
  if ((r % 2)); then
    run_page
    run_node
  else
    run_node
    run_page
  fi
  pages+=("$page_fps") nodes+=("$node_fps") firsts+=("$first")
  awk -v r="$r" -v p="$page_fps" -v n="$node_fps" -v f="$first" \
    'BEGIN { printf "| %d | %.0f | %.0f | %.2f | %d |\n", r, p, n, p / n, f }'
done
p=$(printf '%s\n' "${pages[@]}" | median)
n=$(printf '%s\n' "${nodes[@]}" | median)
f=$(printf '%s\n' "${firsts[@]}" | median)
awk -v p="$p" -v n="$n" -v f="$f" \
  'BEGIN { printf "| median | %.0f | %.0f | %.2f | %d |\n", p, n, p / n, f }'
