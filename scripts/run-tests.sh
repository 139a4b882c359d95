#!/usr/bin/env bash
# Fresh Debian 12 machine: installs the packages, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
ctest --test-dir build --output-on-failure -j"$(nproc)"
scripts/run-reliability.sh
