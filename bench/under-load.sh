#!/usr/bin/env bash
# The benchmark beside other programs: for each number of busy loops (shell loops that never
# sleep) running on the cores this script may use, the program's own choice of threads beside the
# two fixed set-ups, --bands 0 and --threads 0, in alternated runs, as medians. Run it under
# taskset to choose the cores: the loops and the benchmark share them.
#
#   bench/under-load.sh [--bench PATH] [--count N] [--seconds S] [--runs R] [--loads "0 3 7"]
#   bench/under-load.sh --mid-run [--bench PATH] [--count N]
#
# --mid-run: one 12-second run printing the frame rate of every second, with a busy loop on every
# core from second 3 to second 7, then the figure of second 9 against that of second 2.
set -euo pipefail

bench=build/helix16-bench
count=100
seconds=1
runs=5
loads="0 3 7 12 20"
mid_run=0
while [ $# -gt 0 ]; do
  case $1 in
    --bench) bench=$2; shift 2 ;;
    --count) count=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --loads) loads=$2; shift 2 ;;
    --mid-run) mid_run=1; shift ;;
    *) echo "under-load.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
[ -x "$bench" ] || { echo "under-load.sh: no benchmark at $bench (make builds it)" >&2; exit 2; }
cores=$(nproc)

loops=()
start_loops() {
  local k
  for ((k = 0; k < $1; k++)); do
    bash -c 'while :; do :; done' &
    loops+=($!)
  done
}
stop_loops() {
  [ ${#loops[@]} -eq 0 ] || kill "${loops[@]}" 2> /dev/null || true
  wait "${loops[@]}" 2> /dev/null || true
  loops=()
}
trap stop_loops EXIT

fps() { sed -n 's/^fps=\([0-9.]*\) .*/\1/p' | tail -n 1; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

if [ $mid_run -eq 1 ]; then
  out=$(mktemp)
  "$bench" --count "$count" --seconds 12 --every 1 > "$out" &
  bench_pid=$!
  sleep 3.2  # the start-up and the first tick take a moment
  start_loops "$cores"
  sleep 4
  stop_loops
  wait $bench_pid
  echo "| second | frames/s |"
  echo "| --- | --- |"
  awk -F'[= ]' '/^every/ { printf "| %d | %.0f |\n", $3, $5 }' "$out"
  awk -F'[= ]' '/^every/ { f[int($3)] = $5 } END { printf "second 9 / second 2: %.2f\n", f[9] / f[2] }' "$out"
  rm -f "$out"
  exit 0
fi

echo "$cores cores, $count points a colour, medians of $runs alternated runs of $seconds s"
echo
echo "| busy loops | own choice, frames/s | \`--bands 0\` | \`--threads 0\` | own / better fixed |"
echo "| --- | --- | --- | --- | --- |"
for n in $loads; do
  start_loops "$n"
  sleep 0.2
  own=() bands0=() threads0=()
  for ((r = 0; r < runs; r++)); do
    own+=("$("$bench" --count "$count" --seconds "$seconds" | fps)")
    bands0+=("$("$bench" --count "$count" --seconds "$seconds" --bands 0 | fps)")
    threads0+=("$("$bench" --count "$count" --seconds "$seconds" --threads 0 | fps)")
  done
  stop_loops
  o=$(printf '%s\n' "${own[@]}" | median)
  b=$(printf '%s\n' "${bands0[@]}" | median)
  t=$(printf '%s\n' "${threads0[@]}" | median)
  awk -v n="$n" -v o="$o" -v b="$b" -v t="$t" 'BEGIN {
    best = b > t ? b : t
    printf "| %d | %.0f | %.0f | %.0f | %.2f |\n", n, o, b, t, o / best }'
done
