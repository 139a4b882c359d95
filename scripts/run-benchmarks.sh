#!/usr/bin/env bash
# Fresh Debian 12 machine: installs the packages, builds Release into build-release and runs every
# benchmark program. Ends with each figure beside its absolute measurements, then one
# machine-readable line per figure: "R1 <ratio>" ... "R7 <ratio>", "R3_cpu <ratio>", "R6_image_mean
# <levels>", "R6_image_over_pct <percent>", "R8_256 <ratio>" ... "R8_1024", "traversal_us <number>" and
# "lod_select_us <number>".
# SKIP_INSTALL_DEPS=1 leaves out the package step on a machine that has the packages already.
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ "${SKIP_INSTALL_DEPS:-0}" != 1 ]]; then
  scripts/install-deps.sh
fi
BUILD_DIR=build-release BUILD_TYPE=Release scripts/build.sh
cmake --build build-release -j"$(nproc)" --target benchmarks
log=$(mktemp)
trap 'rm -f "$log"' EXIT
for program in subdivision_bench terrain_bench startup_bench erosion_bench drainage_bench recipe_bench large_map_bench large_frame_bench; do
  echo "== $program"
  "build-release/bench/$program" --benchmark_color=false | tee -a "$log"
done
echo "== rebuild_latency"
bench/rebuild_latency.sh build-release/hillscape | tee -a "$log"
echo "== world_bench"
if [[ $(id -u) -eq 0 ]]; then
  bench/world_bench.sh build-release/hillscape . | tee -a "$log"
else
  echo "world_bench: its one-node Slurm cluster needs root" >&2
fi
echo "== figures"
grep -E '(: subdivision .*ratio|^R[0-9]+(_[a-z0-9_]+)?: |^(traversal|lod_select)_us: |^[0-9]+: wait )' "$log"
status=0
for figure in R1 R2 R3 R3_cpu R4 R5 R6 R6_image_mean R6_image_over_pct R7 R8_256 R8_512 R8_1024 traversal_us lod_select_us R15_world world_tile_s; do
  if ! grep -E "^$figure [0-9.]+$" "$log" | tail -n 1; then
    echo "$figure: not measured" >&2
    status=1
  fi
done
exit "$status"
