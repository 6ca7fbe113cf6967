#!/usr/bin/env bash
# Installs the Debian packages that a make target needs: `run` (the program), `test` (the tests
# and benchmarks, with the real-screen tests' Xvfb, xdotool, tmux, a window manager, the
# screenshot tools, the graphics terminals (xterm, kitty with Mesa's software GL and a font), man
# to render the manual pages, the Debian package's checks and Chromium for the web page's),
# `package` (the program and what cpack needs for the Debian package), `arm64` (the arm64 cross
# build and its package: Debian's cross compiler, the arm64 multiarch -dev packages of the
# libraries, qemu-user to run what it builds; the arm64 architecture is added to dpkg first when
# it is not there), `web` (the WebAssembly build: Debian's emscripten, node to run what it
# builds). Only what is missing is installed; without root it prints the lines to run and fails.
set -euo pipefail

run_packages=(g++ cmake make pkg-config libsdl2-dev libncurses-dev libpng-dev libgif-dev
  libsixel-dev zlib1g-dev)
test_packages=("${run_packages[@]}" libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool x11-utils x11-apps imagemagick openbox wmctrl tmux clang-14
  libclang-rt-14-dev man-db groff-base dpkg-dev file lintian desktop-file-utils
  xterm kitty libgl1-mesa-dri libglx-mesa0 fonts-dejavu-core chromium)
package_packages=("${run_packages[@]}" dpkg-dev file) # cpack's dependency list: dpkg-shlibdeps
arm64_packages=(cmake make pkg-config dpkg-dev file g++-aarch64-linux-gnu qemu-user
  libsdl2-dev:arm64 libncurses-dev:arm64 libpng-dev:arm64 libgif-dev:arm64 libsixel-dev:arm64
  zlib1g-dev:arm64)
web_packages=(cmake make emscripten nodejs)

case "${1:-}" in
  run) wanted=("${run_packages[@]}") ;;
  test) wanted=("${test_packages[@]}") ;;
  package) wanted=("${package_packages[@]}") ;;
  arm64) wanted=("${arm64_packages[@]}") ;;
  web) wanted=("${web_packages[@]}") ;;
  *) echo "usage: $0 run|test|package|arm64|web" >&2; exit 2 ;;
esac

# The :arm64 packages are known to apt only once dpkg takes the architecture.
add_arch=
if [ "$1" = arm64 ] && [ "$(dpkg --print-architecture)" != arm64 ] &&
  ! dpkg --print-foreign-architectures | grep -qx arm64; then
  add_arch=arm64
fi

missing=()
for package in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages. Run as root:" >&2
  [ -n "$add_arch" ] && echo "  dpkg --add-architecture $add_arch" >&2
  echo "  apt-get update && apt-get install -y ${missing[*]}" >&2
  exit 1
fi
[ -n "$add_arch" ] && dpkg --add-architecture "$add_arch"
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
