#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ with clang (libFuzzer, AddressSanitizer, UBSan) in build-fuzz/
# and runs each in turn, starting from its corpus in fuzz/corpus/<target>/:
#
#   tools/fuzz.sh [SECONDS] [TARGET...]       each for SECONDS seconds (default 20)
#   tools/fuzz.sh --runs N [TARGET...]        each for N inputs
#   tools/fuzz.sh --fork JOBS ...             each in JOBS processes at once (long runs)
#
# Targets: parse_number, line_editor, terminal_keys, replay_script (all when none is named).
# New inputs go to build-fuzz/corpus/<target>/, the kept corpus is only read. A crash, a leak or a
# failed check leaves its input in build-fuzz/crashes/<target>/ and makes the script fail; worth
# keeping, it goes into fuzz/corpus/<target>/ named after what it broke.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${HELIX16_FUZZ_BUILD:-build-fuzz}
compiler=${CXX_FUZZ:-clang++-14}
limit=(-max_total_time=20)
fork=()
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) limit=(-runs="${2:?--runs needs a count}"); shift 2 ;;
    --fork) fork=(-fork="${2:?--fork needs a number of jobs}" -ignore_crashes=0); shift 2 ;;
    [0-9]*) limit=(-max_total_time="$1"); shift ;;
    -h | --help) sed -n '2,13p' "$0"; exit 0 ;;
    *) targets+=("$1"); shift ;;
  esac
done
[ ${#targets[@]} -gt 0 ] || targets=(parse_number line_editor terminal_keys replay_script)

command -v "$compiler" > /dev/null ||
  { echo "fuzz.sh: $compiler not found (tools/install-deps.sh test installs it)" >&2; exit 1; }
mkdir -p "$build"
cmake -S fuzz -B "$build" -DCMAKE_CXX_COMPILER="$compiler" > "$build/configure.log" 2>&1 ||
  { cat "$build/configure.log" >&2; exit 1; }
cmake --build "$build" -j "$(nproc)" -- --no-print-directory > /dev/null

# Per target: the longest input worth trying. Longer key runs only scroll the screen more.
options_for() {
  case "$1" in
    line_editor) echo -max_len=600 -dict=fuzz/line_editor.dict ;;
    replay_script) echo -max_len=1024 -dict=fuzz/replay_script.dict ;;
    terminal_keys) echo -max_len=2000 ;;
    *) echo -max_len=512 ;;
  esac
}

failed=()
for target in "${targets[@]}"; do
  exe=$build/fuzz-$target
  [ -x "$exe" ] || { echo "fuzz.sh: no target $target" >&2; exit 2; }
  mkdir -p "$build/corpus/$target" "$build/crashes/$target" "fuzz/corpus/$target"
  log=$build/$target.log
  echo "== $target"
  # shellcheck disable=SC2046
  if "$exe" "${limit[@]}" "${fork[@]}" $(options_for "$target") -print_final_stats=1 \
    -artifact_prefix="$build/crashes/$target/" "$build/corpus/$target" "fuzz/corpus/$target" \
    > "$log" 2>&1; then
    # The figures: executions, rate, coverage, time.
    grep -E '^(#[0-9]+.*DONE|stat::number_of_executed_units|stat::average_exec_per_sec)' "$log" |
      tail -n 3 || true
    grep -E '^Done [0-9]+ runs' "$log" || true
  else
    echo "FAILED: $target (log: $log, input: $build/crashes/$target/)"
    grep -E 'ERROR|SUMMARY|==[0-9]+==|runtime error|line editor:|ParseLine|ParseNumber|DecodeKey' \
      "$log" | head -n 20
    failed+=("$target")
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz.sh: failed: ${failed[*]}"
  exit 1
fi
echo "fuzz.sh: all targets ran clean"
