#!/usr/bin/env bash
# Configures and builds Hillscape into ${BUILD_DIR:-build}. Extra arguments go to cmake's configure step.
# BUILD_TARGET=name builds that target (and what it needs) instead of everything.
# A new build folder uses Ninja when it is installed and CMAKE_GENERATOR names none: its one graph
# lets a target's sources compile while the libraries they link are still being built, which keeps
# every core busy. A folder configured before keeps its generator.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build}
generator=()
if [[ -z "${CMAKE_GENERATOR:-}" && ! -f "$build_dir/CMakeCache.txt" ]] && command -v ninja >/dev/null; then
  generator=(-G Ninja)
fi
cmake -S . -B "$build_dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} "$@"
cmake --build "$build_dir" -j"$(nproc)" ${BUILD_TARGET:+--target "$BUILD_TARGET"}
