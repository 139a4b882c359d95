#!/usr/bin/env bash
# Makes the README's screenshots of the four render modes: runs the real viewer under Xvfb through
# the end-to-end test and keeps the window of each mode, scaled to 960 pixels wide, in docs/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
shots=$(mktemp -d)
trap 'rm -rf "$shots"' EXIT
HILLSCAPE_E2E_SHOTS="$shots" tests/e2e/hillscape_e2e.sh build/hillscape
mkdir -p docs
names=(wireframe shading height-coding terrain-texturing)
for mode in 0 1 2 3; do
    convert "$shots/mode$mode-window.png" -resize 960x "docs/${names[$mode]}.png"
done
echo "docs/: ${names[*]/%/.png}"
