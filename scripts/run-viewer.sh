#!/usr/bin/env bash
# Fresh Debian 12 machine: installs the packages, builds, and starts the viewer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
exec build/hillscape
