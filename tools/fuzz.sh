#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ with clang (libFuzzer, AddressSanitizer, UBSan) in build-fuzz/
# and runs each in turn, starting from its corpus in fuzz/corpus/<target>/:
#
#   tools/fuzz.sh [SECONDS] [TARGET...]       each for SECONDS seconds (default 20)
#   tools/fuzz.sh --runs N [TARGET...]        each for N inputs
#   tools/fuzz.sh --jobs J ...                each as J processes at once, sharing one corpus;
#                                             SECONDS or N then count for every process
#
# Targets: parse_number, line_editor, terminal_keys, replay_script, frame_step (all when none is
# named).
# New inputs go to build-fuzz/corpus/<target>/, the kept corpus is only read. A crash, a leak or a
# failed check leaves its input in build-fuzz/crashes/<target>/ and makes the script fail; worth
# keeping, it goes into fuzz/corpus/<target>/ named after what it broke.
# HELIX16_FUZZ_BUILD names another build folder, CXX_FUZZ another clang++.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

build=${HELIX16_FUZZ_BUILD:-build-fuzz}
case "$build" in /*) ;; *) build=$root/$build ;; esac
compiler=${CXX_FUZZ:-clang++-14}
limit=(-max_total_time=20)
jobs=1
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) limit=(-runs="${2:?--runs needs a count}"); shift 2 ;;
    --jobs) jobs=${2:?--jobs needs a number}; shift 2 ;;
    [0-9]*) limit=(-max_total_time="$1"); shift ;;
    -h | --help) sed -n '2,15p' "$0"; exit 0 ;;
    *) targets+=("$1"); shift ;;
  esac
done
[ ${#targets[@]} -gt 0 ] || targets=(parse_number line_editor terminal_keys replay_script frame_step)

command -v "$compiler" > /dev/null ||
  { echo "fuzz.sh: $compiler not found (tools/install-deps.sh test installs it)" >&2; exit 1; }
mkdir -p "$build"
cmake -S fuzz -B "$build" -DCMAKE_CXX_COMPILER="$compiler" > "$build/configure.log" 2>&1 ||
  { cat "$build/configure.log" >&2; exit 1; }
cmake --build "$build" -j "$(nproc)" -- --no-print-directory > /dev/null

# Per target: the longest input worth trying, and the words of its input.
options_for() {
  case "$1" in
    line_editor) echo -max_len=600 "-dict=$root/fuzz/line_editor.dict" ;;
    replay_script) echo -max_len=1024 "-dict=$root/fuzz/replay_script.dict" ;;
    terminal_keys) echo -max_len=2000 ;;
    frame_step) echo -max_len=400 ;;
    *) echo -max_len=512 ;;
  esac
}

failed=()
for target in "${targets[@]}"; do
  exe=$build/fuzz-$target
  [ -x "$exe" ] || { echo "fuzz.sh: no target $target" >&2; exit 2; }
  logs=$build/logs/$target
  rm -rf "$logs"
  mkdir -p "$build/corpus/$target" "$build/crashes/$target" "$logs"
  echo "== $target"
  parallel=()
  [ "$jobs" -gt 1 ] && parallel=(-jobs="$jobs" -workers="$jobs")
  # With -jobs each process writes its own log, fuzz-<n>.log, in the current folder.
  # shellcheck disable=SC2046
  if (cd "$logs" && "$exe" "${limit[@]}" "${parallel[@]}" $(options_for "$target") \
    -print_final_stats=1 -artifact_prefix="$build/crashes/$target/" \
    "$build/corpus/$target" "$root/fuzz/corpus/$target" > run.log 2>&1); then
    # The figures: executions, rate, coverage.
    total=0
    per_process=("$logs"/fuzz-*.log)
    [ -f "${per_process[0]}" ] || per_process=("$logs/run.log")
    for log in "${per_process[@]}"; do
      runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
      [ -n "$runs" ] || continue
      total=$((total + runs))
      echo "  $(grep -E '^#[0-9]+.*DONE' "$log" | tail -n 1)" \
        "($(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")/s)"
    done
    echo "  $total executions"
  else
    echo "FAILED: $target (logs: $logs, input: $build/crashes/$target/)"
    cat "$logs"/*.log |
      grep -E 'ERROR|SUMMARY|runtime error|line editor:|ParseLine|ParseNumber|DecodeKey' |
      head -n 20 || true
    failed+=("$target")
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz.sh: failed: ${failed[*]}"
  exit 1
fi
echo "fuzz.sh: all targets ran clean"
