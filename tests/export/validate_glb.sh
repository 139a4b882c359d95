#!/usr/bin/env bash
# Exports a terrain as .glb with the real hillscape and runs the Khronos glTF validator on it: no
# errors and no warnings. The validator is installed into the source tree's .deps/npm when missing.
#   validate_glb.sh path/to/hillscape
set -euo pipefail
binary=$(realpath "$1")
root=$(cd "$(dirname "$0")/../.." && pwd)
modules=$root/.deps/npm/node_modules
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

command -v node >/dev/null || { echo "FAIL: node is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
if [[ ! -d $modules/gltf-validator ]]; then
    "$root/scripts/install-gltf-validator.sh" || { echo "FAIL: the glTF validator could not be installed" >&2; exit 1; }
fi
for args in "--steps 1 --seed 3 Mountains" "--steps 2 --seed 5 --linear-filtering --water-level 0 Hills"; do
    # shellcheck disable=SC2086
    env -u DISPLAY "$binary" --export-mesh "$work/terrain.glb" $args >/dev/null
    report=$(NODE_PATH=$modules node "$(dirname "$0")/validate_gltf.js" "$work/terrain.glb")
    echo "$args: $report"
    grep -q ': 0 errors, 0 warnings,' <<<"$report" || { echo "FAIL: the validator found problems" >&2; exit 1; }
done
