#!/usr/bin/env bash
# Installs the Khronos glTF validator (npm package gltf-validator) into .deps/npm of the source tree,
# which git ignores; the export tests run it with node.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
npm install --prefix "$root/.deps/npm" --no-audit --no-fund --no-save --loglevel=error gltf-validator@2.0.0-dev.3.10
