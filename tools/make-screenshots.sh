#!/usr/bin/env bash
# Makes the README's pictures with the replay tool: the animation after a few hundred frames, and
# the statistics overlay a few ticks later. Usage: tools/make-screenshots.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
"$build/helix16-replay" <<'SCRIPT'
answer 40
frames 120
screenshot docs/animation.png
timer
frames 200
key F9
frames 200
timer
frames 200
timer
frames 1
screenshot docs/overlay.png
SCRIPT
echo "wrote docs/animation.png and docs/overlay.png"
