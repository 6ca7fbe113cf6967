#!/usr/bin/env bash
# The Debian package, made and installed for real: `make package` (a Release build of its own in
# BUILD_DIR/debian_package) gives helix16_<version>_<arch>.deb with the files where policy puts
# them and a Depends line computed from the executables; lintian finds no error or warning;
# the desktop entry validates; `apt-get install` installs it, the installed programs, manual
# pages and icons are where the desktop and the shell look, the replay tool runs a script from
# there; `apt-get purge` removes it, leaving no file of it.
# It installs into /usr, so it runs only as root (as CI runs it), and only where no helix16
# package is installed already, which it would replace. Usage: debian_package.sh BUILD_DIR.
set -uo pipefail

build=$(cd "${1:?usage: debian_package.sh BUILD_DIR}" && pwd)
source_dir=${HELIX16_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
skip() {
  echo "SKIP: $*"
  exit 77
}
[ "$(id -u)" -eq 0 ] || skip "the package test installs into /usr, so it runs as root only (CI runs it so)"
for tool in dpkg dpkg-deb dpkg-shlibdeps apt-get lintian desktop-file-validate file man flock; do
  command -v "$tool" > /dev/null || skip "$tool is missing (tools/install-deps.sh test installs it)"
done

# One run at a time on a machine: a second waits for the first to have purged its package.
lock_dir=/run/lock
[ -d "$lock_dir" ] || lock_dir=/tmp
exec 9> "$lock_dir/helix16-package-test.lock"
flock -w 240 9 || { echo "FAIL: another package test held the lock for 4 minutes"; exit 1; }
installed() { dpkg-query -W -f='${Status}' helix16 2> /dev/null | grep -q 'install ok installed'; }
installed && skip "a helix16 package is installed on this machine already; the test leaves it alone"

work=$build/debian_package
rm -rf "$work"
mkdir -p "$work"
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
apt() {
  DEBIAN_FRONTEND=noninteractive apt-get -y -q -o DPkg::Lock::Timeout=300 "$@" > "$work/apt.log" 2>&1 ||
    { cat "$work/apt.log"; return 1; }
}
ours=0 # set once this test has installed the package: then it purges it whatever happens
trap '[ "$ours" = 1 ] && installed && apt purge helix16' EXIT

# --- The package. ---
# A make of its own, not a part of the one that may be running the tests, with at most 8
# compilers so that a shared machine keeps cores for the rest of its work.
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8
(unset MAKEFLAGS MFLAGS MAKELEVEL && make -C "$source_dir" package BUILD="$work/build" JOBS="$jobs") \
  > "$work/make.log" 2>&1 || { tail -n 40 "$work/make.log"; echo "FAIL: make package failed"; exit 1; }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$work/build/CMakeCache.txt")
deb=$work/build/helix16_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || { echo "FAIL: no $deb; the build folder has: $(ls "$work/build")"; exit 1; }
echo "package: $(basename "$deb")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', expected $version"
[ "$(field Section)" = games ] || fail "Section is '$(field Section)', expected games"
depends=$(field Depends)
echo "Depends: $depends"
for library in libsdl2 libncursesw libpng; do
  grep -q "\(^\|, \)$library" <<< "$depends" || fail "Depends names no $library: $depends"
done

# The files of the package, whatever its architecture (arm64_qemu.sh holds the arm64 one to them).
expected=$(cat "$(dirname "$0")/lib/package_files.txt")
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {sub(/^\.\//, "", $6); print $6}' | LC_ALL=C sort)
[ "$files" = "$expected" ] || fail "the package holds:
$files
expected:
$expected"

# Errors and warnings fail, the informational tags show; an overridden tag has its reason in
# packaging/lintian-overrides.
lintian --fail-on error,warning --display-info "$deb" > "$work/lintian.log" 2>&1 ||
  fail "lintian reports errors or warnings"
grep -v '^running with root privileges' "$work/lintian.log"

dpkg-deb -x "$deb" "$work/root"
entry=$work/root/usr/share/applications/helix16.desktop
desktop-file-validate "$entry" || fail "desktop-file-validate finds fault with the desktop entry"
for line in Exec=helix16 Icon=helix16 Terminal=false; do
  grep -qx "$line" "$entry" || fail "the desktop entry has no line $line"
done

# --- Installed. ---
apt install "$deb" || { echo "FAIL: apt-get install $deb failed"; exit 1; }
ours=1
echo "installed with apt-get"
installed || fail "dpkg does not have helix16 installed after apt-get install"
dpkg -L helix16 > "$work/installed-paths"

for exe in /usr/games/helix16 /usr/bin/helix16-replay /usr/bin/helix16-bench; do
  said=$(timeout 5 "$exe" --version 2>&1)
  [ "$said" = "$(basename "$exe") $version" ] || fail "installed $exe --version says '$said'"
done
for page in "6 helix16" "1 helix16-replay" "1 helix16-bench"; do
  # shellcheck disable=SC2086 # section and name
  where=$(man -w $page 2>&1)
  [ "$where" = "/usr/share/man/man${page% *}/${page#* }.${page% *}.gz" ] ||
    fail "man -w $page finds '$where'"
done

printf 'answer 10\nframes 5\nscreenshot %s\ntext %s\n' "$work/shot.png" "$work/text.txt" > "$work/script"
(cd "$work" && timeout 30 /usr/bin/helix16-replay "$work/script") ||
  fail "the installed helix16-replay did not run its script"
file "$work/shot.png" | grep -q 'PNG image data, 640 x 480' ||
  fail "the installed replay tool's screenshot is: $(file "$work/shot.png")"
[ "$(wc -l < "$work/text.txt")" = 30 ] || fail "the installed replay tool's text has no 30 rows"

# Icon=helix16 is looked up as hicolor/SIZE/apps/helix16.png in the icon directories.
for size in 16 22 24 32 48 64 128 256; do
  icon=/usr/share/icons/hicolor/${size}x${size}/apps/helix16.png
  file "$icon" | grep -q "PNG image data, $size x $size," || fail "$icon is: $(file "$icon")"
done
[ -f /usr/share/applications/helix16.desktop ] || fail "the desktop entry is not installed"

# --- Purged. ---
apt purge helix16 || fail "apt-get purge helix16 failed"
installed && fail "helix16 is still installed after apt-get purge"
ours=0
echo "purged with apt-get"
while read -r path; do
  [ -d "$path" ] && continue # shared folders such as /usr/share/man/man6 stay
  [ -e "$path" ] || [ -L "$path" ] && fail "$path is left after the purge"
done < "$work/installed-paths"
[ -e /usr/share/doc/helix16 ] && fail "/usr/share/doc/helix16 is left after the purge"

if [ "$failures" -ne 0 ]; then
  echo "debian_package: $failures check(s) failed"
  exit 1
fi
echo "debian_package: all checks passed"
