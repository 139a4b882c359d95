#!/usr/bin/env bash
# Submits the jobs of a world of tiles to Slurm, the stages `hillscape world plan` lists, each starting
# once every job of the one before succeeded: the tile jobs as one job array, the blend jobs (eroded
# worlds) as a second, the export jobs that write the tiles' files as a third, then the finish job.
#   scripts/slurm/submit-world.sh WORLD.json [SBATCH OPTIONS...]
# Run it in the folder the world is built in, with hillscape on the PATH; the options (a partition,
# --cpus-per-task for the erosion's threads, a time limit) go to every sbatch call. Prints one line per
# stage, "STAGE JOBID", the last being the finish job.
set -euo pipefail
if [[ $# -lt 1 ]]; then
  echo "usage: $0 WORLD.json [SBATCH OPTIONS...]" >&2
  exit 2
fi
recipe=$1
shift
plan=$(hillscape world plan "$recipe")
dependency=()
while read -r word stage tasks; do
  [[ $word == stage ]] || continue
  command=$(printf 'hillscape world %q %q' "$stage" "$recipe")
  array=()
  [[ $stage == finish ]] || array=(--array="$tasks")
  job=$(sbatch --parsable --job-name="world-$stage" --output="slurm-world-$stage-%A_%a.out" \
    "${array[@]}" "${dependency[@]}" "$@" --wrap="$command")
  job=${job%%;*}
  echo "$stage $job"
  dependency=(--dependency="afterok:$job" --kill-on-invalid-dep=yes)
done <<<"$plan"
