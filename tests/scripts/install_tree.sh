#!/usr/bin/env bash
# The installed tree: `cmake --install BUILD_DIR --prefix P` under a temporary prefix puts the
# three executables in P/bin, their manual pages in P/share/man and the desktop entry and the
# icons in P/share, nothing else; the installed executables run from there, and `man -l` renders
# every page without a warning.
# Usage: install_tree.sh BUILD_DIR.
set -uo pipefail

build=$(cd "${1:?usage: install_tree.sh BUILD_DIR}" && pwd)
command -v man > /dev/null || { echo "SKIP: man is missing (tools/install-deps.sh test installs it)"; exit 77; }
prefix=$(mktemp -d /tmp/helix16-install-XXXXXX)
trap 'rm -rf "$prefix"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

cmake --install "$build" --prefix "$prefix" > "$prefix.log" 2>&1 ||
  { cat "$prefix.log"; rm -f "$prefix.log"; echo "FAIL: cmake --install failed"; exit 1; }
rm -f "$prefix.log"

expected="bin/helix16
bin/helix16-bench
bin/helix16-replay
share/applications/helix16.desktop
share/icons/hicolor/128x128/apps/helix16.png
share/icons/hicolor/16x16/apps/helix16.png
share/icons/hicolor/22x22/apps/helix16.png
share/icons/hicolor/24x24/apps/helix16.png
share/icons/hicolor/256x256/apps/helix16.png
share/icons/hicolor/32x32/apps/helix16.png
share/icons/hicolor/48x48/apps/helix16.png
share/icons/hicolor/64x64/apps/helix16.png
share/man/man1/helix16-bench.1
share/man/man1/helix16-replay.1
share/man/man6/helix16.6"
found=$(cd "$prefix" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
[ "$found" = "$expected" ] || fail "the installed tree is:
$found
expected:
$expected"

for exe in helix16 helix16-replay helix16-bench; do
  [ -x "$prefix/bin/$exe" ] || { fail "$exe is not installed as an executable"; continue; }
  version=$(ASAN_OPTIONS=detect_leaks=0 timeout 5 "$prefix/bin/$exe" --version)
  [[ "$version" =~ ^$exe\ [0-9]+(\.[0-9]+)*$ ]] || fail "installed $exe --version says '$version'"
done

for page in man6/helix16.6 man1/helix16-replay.1 man1/helix16-bench.1; do
  file=$prefix/share/man/$page
  [ -f "$file" ] || continue
  name=$(basename "$page")
  text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$file" 2> "$prefix/warnings")
  [ -s "$prefix/warnings" ] && fail "$name: man -l warns: $(cat "$prefix/warnings")"
  grep -q '^NAME' <<< "$text" || fail "$name: rendered without a NAME section"
  grep -q '@PROJECT_VERSION@' "$file" && fail "$name: the version was not filled in"
done
rm -f "$prefix/warnings"

if [ "$failures" -ne 0 ]; then
  echo "install_tree: $failures check(s) failed"
  exit 1
fi
echo "install_tree: all checks passed"
