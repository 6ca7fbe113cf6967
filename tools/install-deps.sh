#!/usr/bin/env bash
# Installs the Debian packages that a make target needs: `run` (the program), `test` (the tests
# and benchmarks, with the real-screen tests' Xvfb, xdotool, tmux, a window manager, the
# screenshot tools, the graphics terminals (xterm, kitty with Mesa's software GL and a font), man
# to render the manual pages and the Debian package's checks), `package` (the program and what
# cpack needs for the Debian package). Only what is missing is installed; without root it prints
# the one apt-get line to run and fails.
set -euo pipefail

run_packages=(g++ cmake make pkg-config libsdl2-dev libncurses-dev libpng-dev libgif-dev
  libsixel-dev zlib1g-dev)
test_packages=("${run_packages[@]}" libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool x11-utils x11-apps imagemagick openbox wmctrl tmux clang-14
  libclang-rt-14-dev man-db groff-base dpkg-dev file lintian desktop-file-utils
  xterm kitty libgl1-mesa-dri libglx-mesa0 fonts-dejavu-core)
package_packages=("${run_packages[@]}" dpkg-dev file) # cpack's dependency list: dpkg-shlibdeps

case "${1:-}" in
  run) wanted=("${run_packages[@]}") ;;
  test) wanted=("${test_packages[@]}") ;;
  package) wanted=("${package_packages[@]}") ;;
  *) echo "usage: $0 run|test|package" >&2; exit 2 ;;
esac

missing=()
for package in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages. Run as root:" >&2
  echo "  apt-get update && apt-get install -y ${missing[*]}" >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
