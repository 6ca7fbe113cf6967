#!/usr/bin/env bash
# The arm64 cross build (make arm64, into build-arm64/ beside the sources) run under qemu-user
# against this machine's build: for a table of counts, the replay tool's state, raw screen and
# view after 1, 400 and 2000 frames, and the benchmark's --frames run's state and raw screen, the
# same bytes as this machine's replay tool writes. Then the arm64 program on the terminal screen
# in tmux: the prompt, an answer, the animation's braille, F10 ending with status 0 and the
# terminal as found. Where make package ARCH=arm64 has made the arm64 package, it holds the
# files the native package holds, for arm64, and lintian passes it.
# Usage: arm64_qemu.sh BUILD_DIR (this machine's build, with helix16-replay and helix16-bench).
# HELIX16_ARM64_BUILD names another arm64 build folder. Exit 77 (skipped) without the cross
# compiler, qemu-aarch64, tmux or an arm64 build.
set -uo pipefail

native=$(cd "${1:?usage: arm64_qemu.sh BUILD_DIR}" && pwd)
source_dir=${HELIX16_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
arm=${HELIX16_ARM64_BUILD:-$source_dir/build-arm64}
skip() {
  echo "SKIP: $*"
  exit 77
}
for tool in aarch64-linux-gnu-g++ qemu-aarch64; do
  command -v "$tool" > /dev/null || skip "$tool is missing (tools/install-deps.sh arm64 installs it)"
done
for exe in "$arm/helix16" "$arm/helix16-replay" "$arm/helix16-bench"; do
  [ -x "$exe" ] || skip "no $exe (make arm64 builds it)"
done
for exe in "$native/helix16-replay" "$native/helix16-bench"; do
  # A cross build's own (its CTest runs the scripts too) does not run here.
  "$exe" --version > /dev/null 2>&1 || skip "$exe does not run on this machine"
done

# The terminal harness: its tmux server, $work, fail and the pane's checks.
build=$arm
exe=$arm/helix16
harness_name=helix16-arm64
# shellcheck source=lib/tmux_harness.sh
. "$(dirname "$0")/lib/tmux_harness.sh"

# The arm64 programs find the loader and the libraries of the :arm64 packages where the
# multiarch layout puts them, under /. (The cross compiler's own root, /usr/aarch64-linux-gnu,
# has a C library of another build than the :arm64 packages' one, which the loader there would
# be mixed with.)
on_arm64() { timeout -s KILL 120 qemu-aarch64 -L / "$@"; }

# --- The same bytes as this machine's. ---
# shellcheck source=lib/frames_script.sh
. "$(dirname "$0")/lib/frames_script.sh"
counts=(1 2.625 60 61 100)
frames=(1 400 2000)
for count in "${counts[@]}"; do
  dir=$work/count-$count
  mkdir -p "$dir/native" "$dir/arm64"
  frames_script "$count" "${frames[@]}" > "$dir/script"
  (cd "$dir/native" && "$native/helix16-replay" ../script) ||
    { fail "count $count: this machine's replay tool failed"; continue; }
  (cd "$dir/arm64" && on_arm64 "$arm/helix16-replay" ../script) ||
    fail "count $count: the arm64 replay tool failed"
  for n in "${frames[@]}"; do
    for file in "$n.json" "$n.raw" "$n.png"; do
      cmp -s "$dir/native/$file" "$dir/arm64/$file" ||
        fail "count $count, frame $n: the arm64 replay tool's $file differs from this machine's"
    done
    (cd "$dir/arm64" && on_arm64 "$arm/helix16-bench" --frames "$n" --count "$count" \
      --state "bench-$n.json" --attrs "bench-$n.raw" > /dev/null) ||
      { fail "count $count, frame $n: the arm64 benchmark failed"; continue; }
    cmp -s "$dir/native/$n.json" "$dir/arm64/bench-$n.json" ||
      fail "count $count, frame $n: the arm64 benchmark's state differs from the replay tool's"
    cmp -s "$dir/native/$n.raw" "$dir/arm64/bench-$n.raw" ||
      fail "count $count, frame $n: the arm64 benchmark's raw screen differs from the replay tool's"
  done
done
echo "replay and benchmark: counts ${counts[*]}, frames ${frames[*]} compared"

# --- The terminal screen under qemu. ---
cat > "$work/helix16-arm64" << WRAPPER
#!/bin/sh
exec qemu-aarch64 -L / "$arm/helix16" "\$@"
WRAPPER
chmod +x "$work/helix16-arm64"
current=terminal
T new-session -d -s "$current" -x 100 -y 40 \
  env TERM=tmux-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 sh "$work/run.sh" "$current" "$work" \
  "$work/helix16-arm64" || fail "the session does not start"
expect_soon 30 "the prompt appears" shows "Points of each color(max 100)?"
T send-keys -t "$current" -l 5
expect_soon 10 "the typed answer is echoed" shows "Points of each color(max 100)? 5"
T send-keys -t "$current" Enter
expect_soon 30 "braille particles appear" shows_braille
T send-keys -t "$current" F10
expect_terminal_restored 0
expect "nothing on standard error" no_stderr
current=""
echo "terminal: the arm64 program ran under qemu and ended with F10"

# --- The package, where made. ---
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$arm/CMakeCache.txt")
deb=$arm/helix16_${version}_arm64.deb
if [ -f "$deb" ]; then
  architecture=$(dpkg-deb -f "$deb" Architecture)
  [ "$architecture" = arm64 ] || fail "the package's Architecture is '$architecture'"
  depends=$(dpkg-deb -f "$deb" Depends)
  for library in libsdl2 libncursesw libpng; do
    grep -q "\(^\|, \)$library" <<< "$depends" || fail "Depends names no $library: $depends"
  done
  expected=$(cat "$(dirname "$0")/lib/package_files.txt")
  files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {sub(/^\.\//, "", $6); print $6}' | LC_ALL=C sort)
  [ "$files" = "$expected" ] || fail "the arm64 package holds:
$files
expected:
$expected"
  if command -v lintian > /dev/null; then
    lintian --fail-on error,warning "$deb" > "$work/lintian.log" 2>&1 ||
      { cat "$work/lintian.log"; fail "lintian reports errors or warnings on $deb"; }
  fi
  echo "package: $(basename "$deb") checked"
else
  echo "package: no $deb (make package ARCH=arm64 makes it), not checked"
fi

if [ "$failures" -ne 0 ]; then
  echo "arm64_qemu: $failures check(s) failed"
  exit 1
fi
echo "arm64_qemu: all checks passed"
