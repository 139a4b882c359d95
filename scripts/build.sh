#!/usr/bin/env bash
# Configures and builds Hillscape into ${BUILD_DIR:-build}. Extra arguments go to cmake's configure step.
# BUILD_TARGET=name builds that target (and what it needs) instead of everything.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build}
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} "$@"
cmake --build "$build_dir" -j"$(nproc)" ${BUILD_TARGET:+--target "$BUILD_TARGET"}
