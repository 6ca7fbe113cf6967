#!/usr/bin/env bash
# Makes the README's pictures with the replay tool, as the screens show them (the text last
# printed stays readable over the circles): the animation after a few hundred frames, the
# statistics overlay a few ticks later, and the first four seconds of the helices turning at 60
# frames a second. Usage: tools/make-screenshots.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
"$build/helix16-replay" <<'SCRIPT'
answer 40
frames 120
view docs/animation.png
timer
frames 200
key F9
frames 200
timer
frames 200
timer
frames 1
view docs/overlay.png
SCRIPT
"$build/helix16-replay" <<'SCRIPT'
answer 40
gif docs/helices.gif 240
SCRIPT
echo "wrote docs/animation.png, docs/overlay.png and docs/helices.gif"
