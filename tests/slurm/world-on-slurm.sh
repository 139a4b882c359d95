#!/usr/bin/env bash
# A world of 4 x 4 tiles of 257 samples built on a real one-node Slurm cluster through
# scripts/slurm/submit-world.sh, with and without erosion, and checked: every tile and its edges, the
# world against the same world built in one process, the eroded seams, a killed tile job run again,
# and a damaged tile or tile's file failing the finish job with its name.
#   world-on-slurm.sh HILLSCAPE SOURCE_DIR
# Needs root (Slurm's daemons run as root here) and the Slurm and munge packages; exits 77 (skipped)
# without them.
set -euo pipefail
hillscape=$(realpath "$1")
source_dir=$(realpath "$2")
if [[ $(id -u) -ne 0 ]] || ! command -v slurmctld >/dev/null || ! command -v munged >/dev/null; then
  echo "skipped: needs root, slurmctld, slurmd and munged"
  exit 77
fi
source "$source_dir/scripts/slurm/one-node-cluster.sh"
folder=$(mktemp -d)
finish() {
  local status=$?
  cluster_stop
  rm -rf "$folder"
  exit $status
}
trap finish EXIT
stamp() { echo "$((SECONDS - started)) s: $*"; }
started=$SECONDS
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

mkdir -p "$folder/bin"
ln -s "$hillscape" "$folder/bin/hillscape"
export PATH="$folder/bin:$PATH"
cluster_start "$folder/cluster" 2

# A 16 x 16 design; 2^6 x 16 = 4 tiles of 256 cells.
python3 - "$folder/design.pgm" <<'PY'
import sys
levels = bytes((i * 7919) % 251 for i in range(256))
open(sys.argv[1], "wb").write(b"P5\n16 16\n255\n" + levels)
PY
recipe() { # NAME EROSION
  cat >"$folder/$1.json" <<JSON
{"name": "$1", "design": "design.pgm", "steps": 6, "seed": 31, "h": 0.8, "f": 0.6, "noisePerLevel": true,
 "tilesPerSide": 4, "tileSide": 256, "formats": ["png", "r16", "tiff"] $2}
JSON
}
recipe plain ""
recipe eroded ', "erosion": {"hydraulic": true, "thermal": true, "steps": 20, "margin": 16}'

# Submits a world in its own folder and waits for its finish job; prints the folder.
submit() {
  mkdir -p "$folder/$1"
  (cd "$folder/$1" && "$source_dir/scripts/slurm/submit-world.sh" "$folder/$1.json" >jobs)
  local finish_job states
  finish_job=$(awk '$1 == "finish" {print $2}' "$folder/$1/jobs")
  states=$(cluster_wait_job "$finish_job" 120) || fail "$1: the finish job did not end"
  [[ $states == COMPLETED ]] || { cat "$folder/$1"/slurm-world-*.out >&2; fail "$1: the finish job ended $states"; }
}
submit plain; stamp "plain world built"
submit eroded; stamp "eroded world built"
[[ $(awk '{print $1}' "$folder/eroded/jobs" | tr '\n' ' ') == "tile blend export finish " ]] ||
  fail "the eroded world's stages were $(cat "$folder/eroded/jobs")"
[[ $(awk '{print $1}' "$folder/plain/jobs" | tr '\n' ' ') == "tile export finish " ]] ||
  fail "the plain world's stages were $(cat "$folder/plain/jobs")"
# The finish job only checks: every tile's files were written by the export array.
[[ $(cat "$folder"/eroded/slurm-world-export-*.out | grep -c ": built$") -eq 16 ]] || fail "the export array did not write 16 tiles"

# The tiles' samples, their edges and seams, read without our code.
python3 - "$folder" <<'PY' || fail "the tiles' checks"
import array, json, os, sys
folder = sys.argv[1]
def block(world, x, y):
    data = open(f"{folder}/{world}/{world}.work/{world}_x{x}_y{y}.samples", "rb").read()
    assert data[:4] == b"HSWB"
    values = array.array("f"); values.frombytes(data[12:])
    assert len(values) == 257 * 257, len(values)
    return values
for world in ("plain", "eroded"):
    manifest = json.load(open(f"{folder}/{world}/{world}_manifest.json"))
    assert len(manifest["tiles"]) == 16
    tiles = {(x, y): block(world, x, y) for x in range(4) for y in range(4)}
    seam = inner = 0.0
    for (x, y), t in tiles.items():
        for ext in ("png", "r16", "tiff", "json"):
            assert os.path.getsize(f"{folder}/{world}/{world}_x{x}_y{y}.{ext}") > 0
        if x < 3:
            right = tiles[(x + 1, y)]
            assert all(t[r * 257 + 256] == right[r * 257] for r in range(257)), (world, x, y, "right edge")
        if y < 3:
            below = tiles[(x, y + 1)]
            assert t[256 * 257:] == below[:257], (world, x, y, "bottom edge")
        seams = (y > 0, y < 3, x > 0, x < 3)
        on = lambda r, c: (seams[0] and r == 0) or (seams[1] and r == 256) or (seams[2] and c == 0) or (seams[3] and c == 256)
        for r in range(257):
            for c in range(257):
                for r2, c2 in ((r, c + 1), (r + 1, c)):
                    if r2 < 257 and c2 < 257:
                        step = abs(t[r * 257 + c] - t[r2 * 257 + c2])
                        if on(r, c) or on(r2, c2):
                            seam = max(seam, step)
                        else:
                            inner = max(inner, step)
    print(f"{world}: largest step across a seam {seam:.6f}, inside a tile {inner:.6f}")
    # The stated bound: no seam steps more than the terrain does inside a tile.
    assert 0 < seam <= inner, (world, seam, inner)
PY

# The world without erosion equals the same world built in one process.
mkdir -p "$folder/single" && (cd "$folder/single" && hillscape world run "$folder/plain.json" --jobs 1 >/dev/null)
for file in "$folder"/single/plain_*.{png,r16,tiff} "$folder"/single/plain.work/*.samples; do
  cmp -s "$file" "${file/single/plain}" || fail "$(basename "$file") differs from the one built on the cluster"
done

# A tile job killed half-way through its erosion leaves nothing, and run again gives the same bytes.
cd "$folder/eroded"
tile=eroded.work/eroded_x1_y2
cp "$tile.eroded" "$folder/kept.eroded"
rm "$tile.eroded" "$tile.eroded.json"
job=$(sbatch --parsable --export=ALL,HILLSCAPE_WORLD_KILL_AFTER_STEPS=10 --wrap "hillscape world tile $folder/eroded.json 1 2")
[[ $(cluster_wait_job "$job" 60) == FAILED ]] || fail "the killed tile job did not fail"
[[ ! -e $tile.eroded ]] || fail "the killed tile job left $tile.eroded"
[[ -z $(find eroded.work -name '*.tmp*' -o -name '.*' -type f) ]] || fail "the killed job left a temporary"
job=$(sbatch --parsable --wrap "hillscape world tile $folder/eroded.json 1 2")
[[ $(cluster_wait_job "$job" 60) == COMPLETED ]] || fail "the tile job run again did not complete"
cmp -s "$tile.eroded" "$folder/kept.eroded" || fail "the tile job run again wrote other bytes"

# A damaged tile fails the finish job, which names it.
python3 - eroded.work/eroded_x2_y1.samples <<'PY'
import sys
data = bytearray(open(sys.argv[1], "rb").read()); data[1000] ^= 1
open(sys.argv[1], "wb").write(data)
PY
job=$(sbatch --parsable --output=finish-%j.out --wrap "hillscape world finish $folder/eroded.json")
[[ $(cluster_wait_job "$job" 60) == FAILED ]] || fail "finish passed a damaged tile"
grep -q "tile eroded_x2_y1: " "finish-$job.out" || fail "finish did not name the damaged tile: $(cat "finish-$job.out")"

# So does a damaged tile's file.
cd "$folder/plain"
python3 - plain_x3_y0.png <<'PY'
import sys
data = bytearray(open(sys.argv[1], "rb").read()); data[2000] ^= 1
open(sys.argv[1], "wb").write(data)
PY
job=$(sbatch --parsable --output=finish-%j.out --wrap "hillscape world finish $folder/plain.json")
[[ $(cluster_wait_job "$job" 60) == FAILED ]] || fail "finish passed a damaged tile's file"
grep -q "tile plain_x3_y0: plain_x3_y0.png does not match" "finish-$job.out" ||
  fail "finish did not name the damaged file: $(cat "finish-$job.out")"
echo "world on Slurm: all checks passed"
