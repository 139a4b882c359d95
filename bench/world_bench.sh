#!/usr/bin/env bash
# World figures:
#   R15_world     an eroded world of TILES x TILES tiles of SIDE built through Slurm with N jobs at once
#                 on a one-node cluster of N CPUs (scripts/slurm/one-node-cluster.sh), against the same
#                 world built one job at a time (hillscape world run --jobs 1), each job on one thread;
#                 for each N of the list JOBS (default 2, 4, 8, ... and the cores) prints
#                 "R15_world_speedup_N S" and "R15_world_N S/N"
#   world_tile_s  seconds of one tile job of a 4096 tile with erosion (120 steps, margin 64) on one
#                 thread, and "world_65536_core_hours", that times the 256 tiles of a 65,536 world
#   world_bench.sh HILLSCAPE SOURCE_DIR [JOBS] [TILES] [SIDE] [EROSION_STEPS]   (JOBS: "2 4 8")
# Needs root for the cluster, like the slurm_world test.
set -euo pipefail
hillscape=$(realpath "$1")
source_dir=$(realpath "$2")
default_jobs() { # 2, 4, 8, ... below the cores, then the cores
  local n
  for ((n = 2; n < $(nproc); n *= 2)); do printf '%d ' "$n"; done
  nproc
}
jobs_list=${3:-$(default_jobs)}
tiles=${4:-8}
side=${5:-2048}
erosion_steps=${6:-120}
source "$source_dir/scripts/slurm/one-node-cluster.sh"
work=$(mktemp -d)
finish() {
  cluster_stop
  rm -rf "$work"
}
trap finish EXIT
mkdir -p "$work/bin"
ln -s "$hillscape" "$work/bin/hillscape"
export PATH="$work/bin:$PATH"

python3 - "$work/design.pgm" <<'PY'
import sys
levels = bytes((i * 7919) % 251 for i in range(256))
open(sys.argv[1], "wb").write(b"P5\n16 16\n255\n" + levels)
PY
steps_for() { # cells a side -> subdivision steps of the 16-sample design
  python3 -c "import math; print(int(math.log2($1 // 16)))"
}
recipe() { # FILE TILES SIDE MARGIN EROSION_STEPS
  cat >"$1" <<JSON
{"name": "bench", "design": "$work/design.pgm", "steps": $(steps_for $(($2 * $3))), "seed": 5,
 "noisePerLevel": true, "tilesPerSide": $2, "tileSide": $3, "formats": ["png"],
 "erosion": {"hydraulic": true, "thermal": true, "steps": $5, "margin": $4}}
JSON
}
now() { date +%s.%N; }

recipe "$work/world.json" "$tiles" "$side" 32 "$erosion_steps"
mkdir "$work/alone"
start=$(now)
(cd "$work/alone" && hillscape world run "$work/world.json" --jobs 1 --threads 1 >/dev/null)
alone=$(python3 -c "print($(now) - $start)")

echo "R15_world_seconds_alone $alone"
for n in $jobs_list; do
  rm -rf "$work/slurm" "$work/cluster"
  mkdir "$work/slurm"
  cluster_start "$work/cluster" "$n"
  start=$(now)
  (cd "$work/slurm" && "$source_dir/scripts/slurm/submit-world.sh" "$work/world.json" >jobs)
  states=$(cluster_wait_job "$(awk '$1 == "finish" {print $2}' "$work/slurm/jobs")" 86400)
  through_slurm=$(python3 -c "print($(now) - $start)")
  [[ $states == COMPLETED ]] || { echo "world_bench: the Slurm world ended $states" >&2; exit 1; }
  cmp -s "$work/alone/bench_x0_y0.png" "$work/slurm/bench_x0_y0.png" || { echo "world_bench: worlds differ" >&2; exit 1; }
  cluster_stop
  echo "R15_world_seconds_slurm_$n $through_slurm"
  python3 -c "s = $alone / $through_slurm; print(f'R15_world_speedup_$n {s:.3f}'); print(f'R15_world_$n {s / $n:.3f}')"
done

recipe "$work/big.json" 2 4096 64 120
mkdir "$work/big"
start=$(now)
(cd "$work/big" && hillscape world tile "$work/big.json" 0 0 --threads 1 >/dev/null)
python3 -c "t = $(now) - $start; print(f'world_tile_s {t:.1f}'); print(f'world_65536_core_hours {t * 256 / 3600:.1f}')"
