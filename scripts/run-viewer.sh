#!/usr/bin/env bash
# Fresh Debian 12 machine: installs the packages, builds the viewer and its resources (not the
# tests), and starts it. SKIP_INSTALL_DEPS=1 leaves out the package step.
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ "${SKIP_INSTALL_DEPS:-0}" != 1 ]]; then
    scripts/install-deps.sh
fi
BUILD_TARGET=hillscape scripts/build.sh
exec "${BUILD_DIR:-build}/hillscape" "$@"
