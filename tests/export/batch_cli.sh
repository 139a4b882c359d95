#!/usr/bin/env bash
# The command line and batch mode as a user runs them: the real hillscape with no display at all
# (batch mode never starts SDL; the viewer runs a few frames on SDL's offscreen driver).
#   batch_cli.sh path/to/hillscape
set -euo pipefail

binary=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
step() { echo "-- $*"; }

# Runs hillscape (or the program given) without any display or window system; stdout and stderr
# land in out and err.
run_program() {
    set +e
    env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER HOME="$work" "$@" >out 2>err
    status=$?
    set -e
}
run() { run_program "$binary" "$@"; }
expect_status() { # status what
    [[ $status -eq $1 ]] || fail "$2: exit status $status, not $1 (stderr: $(head -c 300 err))"
}
expect_err() { # text what
    grep -qF -- "$1" err || fail "$2: stderr lacks \"$1\": $(head -c 300 err)"
}

step "--help and --version print and exit with 0"
run --help
expect_status 0 "--help"
grep -q '^Usage: hillscape \[OPTIONS\] \[PICTURE\]' out || fail "--help: no usage line"
for option in --seed --steps --large-maps --open-heightmap --r16-size --r16-range --roughness --amplitude --noise-per-level --erode --thermal --erosion-steps --rain \
    --strength --talus --threads --export-heightmap --export-mesh; do
    grep -qF -- "$option" out || fail "--help does not list $option"
done
run --version
expect_status 0 "--version"
grep -qx 'hillscape [0-9][0-9.]*' out || fail "--version printed: $(cat out)"

step "an unknown option is one line of usage on stderr and status 2"
run --no-such-option
expect_status 2 "unknown option"
[[ $(wc -l <err) -eq 1 ]] || fail "unknown option: $(wc -l <err) lines on stderr"
expect_err "--no-such-option" "unknown option"
expect_err "usage: hillscape [OPTIONS] [PICTURE]" "unknown option"

step "a value outside a control's range names the option and the range, status 2"
while read -r option value range; do
    run "$option" "$value"
    expect_status 2 "$option $value"
    expect_err "$option: $value is outside the range $range" "$option $value"
done <<'CASES'
--roughness 3.5 0 to 3
--amplitude -0.1 0 to 2
--seed 0 1 to 2147483646
--steps 11 0 to 10
--height-scale 91 0 to 90
--water-level 0.7 0 to 0.6
--erosion-steps 0 1 to 1000
--rain 0.06 0 to 0.05
--strength 1.5 0 to 1
--talus 90 5 to 85
--threads -1 0 to 1024
CASES
run --export-mesh terrain.obj
expect_status 2 "mesh format"
expect_err "terrain.obj: the file name must end in .glb or .stl" "mesh format"

step "batch mode writes every format from a built-in picture"
run --export-heightmap map.png --export-mesh terrain.glb --steps 1 --seed 7 Mountains
expect_status 0 "png and glb"
for format in r16 tif tiff; do
    run --export-heightmap "map.$format" --steps 1 --seed 7 Mountains
    expect_status 0 "$format"
done
run --export-mesh terrain.stl --steps 1 --seed 7 --roughness 0.8 --amplitude 0.3 --noise-per-level Mountains
expect_status 0 "stl"
for file in map.png terrain.glb map.r16 map.tif map.tiff terrain.stl; do
    [[ -s $file ]] || fail "$file was not written"
done
[[ $(stat -c %s map.r16) -eq $((512 * 512 * 2)) ]] || fail "map.r16 is not 512 x 512 16-bit samples"
grep -q '^Wrote terrain.stl (512x512, seed 7, heights ' out || fail "no report of terrain.stl: $(cat out)"

step "erosion: the eroded map differs from the plain one, its masks lie beside it and are listed, the same on 1 and 2 threads"
run --export-heightmap plain.tif --steps 1 --seed 7 Mountains
expect_status 0 "plain map"
for threads in 1 2; do
    run --export-heightmap "eroded$threads.tif" --steps 1 --seed 7 --erode --thermal --erosion-steps 20 \
        --threads "$threads" Mountains
    expect_status 0 "eroded on $threads threads"
    for mask in flow deposition; do
        [[ -s "eroded$threads-$mask.png" ]] || fail "eroded$threads-$mask.png was not written"
        grep -qx "Wrote eroded$threads-$mask.png (beside eroded$threads.tif)" out ||
            fail "eroded$threads-$mask.png is not listed: $(cat out)"
    done
done
cmp -s plain.tif eroded1.tif && fail "the eroded map equals the plain one"
cmp -s eroded1.tif eroded2.tif || fail "erosion on 1 and 2 threads made different maps"
cmp -s eroded1-flow.png eroded2-flow.png || fail "erosion on 1 and 2 threads made different flow masks"
[[ -e plain-flow.png ]] && fail "a map without erosion got a flow mask"

step "large maps: 2048 in every format and 4096 in every height-map format, each at its size"
side_of() { identify -format '%wx%h' "$1" 2>/dev/null; }
for n in 2048 4096; do
    steps=$((n == 2048 ? 3 : 4))
    formats="png r16 tif"
    ((n == 2048)) && formats="png r16 tif glb stl"
    for format in $formats; do
        kind=heightmap
        [[ $format == glb || $format == stl ]] && kind=mesh
        run --large-maps --steps $steps --seed 11 --export-$kind "large$n.$format" Mountains
        expect_status 0 "$n $format"
        grep -q "^Wrote large$n.$format (${n}x$n, seed 11, " out || fail "$n $format report: $(cat out)"
    done
    for format in png tif; do
        [[ $(side_of "large$n.$format") == "${n}x$n" ]] || fail "large$n.$format is $(side_of "large$n.$format")"
    done
    [[ $(stat -c %s "large$n.r16") -eq $((n * n * 2)) ]] || fail "large$n.r16 is not $n x $n 16-bit samples"
    run --large-maps --steps $steps --seed 11 --export-heightmap "again$n.r16" Mountains
    cmp -s "large$n.r16" "again$n.r16" || fail "two $n maps with seed 11 differ"
done
head -c 4096 large2048.glb | grep -aq "\"count\":$((2049 * 2049))," || fail "large2048.glb has not 2049^2 vertices"
head -c 4096 large2048.glb | grep -aq "\"count\":$((2048 * 2048 * 6))" || fail "large2048.glb has not 2048^2 cells"
[[ $(stat -c %s large2048.stl) -eq $((84 + 50 * (2 * 2048 * 2048 + 12 * 2048))) ]] ||
    fail "large2048.stl has not the facets of a 2048 map"
cmp -s large2048.tif large4096.tif && fail "the 2048 and 4096 maps are the same"
run --steps 3 --export-heightmap refused.r16 Mountains
expect_status 2 "2048 without --large-maps"
expect_err "--steps: 3 is outside the range 0 to 2 for a 256x256 picture" "2048 without --large-maps"
rm -f large* again*

step "an exported height map opens as the terrain again: the same file once more; a damaged one is status 1"
for format in png r16 tif; do
    run --export-heightmap "first.$format" --steps 1 --seed 7 Mountains
    range=$(sed -n 's/.*heights \(.*\) to \(.*\))$/\1 \2/p' out)
    # shellcheck disable=SC2086
    run --open-heightmap "first.$format" --r16-range $range --export-heightmap "second.$format"
    expect_status 0 "opening first.$format"
    cmp -s "first.$format" "second.$format" || fail "first.$format opened and written again differs"
    # No seed made an opened map, so its line names none.
    grep -q "^Wrote second.$format (512x512, heights " out || fail "opened map's report: $(cat out)"
done
head -c 300 first.png >cut.png
run --open-heightmap cut.png --export-heightmap never.png
expect_status 1 "a damaged height map"
expect_err "cut.png can't be opened" "a damaged height map"
[[ -e never.png ]] && fail "a file was written from a damaged height map"

step "the same picture, steps and seed make the same map; another seed another"
run --export-heightmap again.tif --steps 1 --seed 7 Mountains
cmp -s map.tif again.tif || fail "two runs with seed 7 differ"
run --export-heightmap other.tif --steps 1 --seed 8 Mountains
cmp -s map.tif other.tif && fail "seeds 7 and 8 made the same map"

step "an exported height map opens as a picture again"
run --export-heightmap reopened.tif map.png
expect_status 0 "map.png as the picture"
grep -q '^Wrote reopened.tif (512x512, seed ' out || fail "map.png did not open at its size: $(cat out)"

step "a bad picture gives the alert's message, status 1 and no file"
printf 'not a picture' >broken.png
run --export-heightmap broken-out.png broken.png
expect_status 1 "broken picture"
expect_err "broken.png: The file selected doesn't seem to be a valid image file. Please try again." "broken picture"
[[ -e broken-out.png ]] && fail "a file was written for a broken picture"
# Each refusal names its cause; a FIFO or a device is refused at once (the bound only ends a hang).
mkfifo pipe.png
mkdir folder.png
while IFS='|' read -r picture cause; do
    set +e
    env -u DISPLAY HOME="$work" timeout 60 "$binary" --export-heightmap special-out.png "$picture" >out 2>err
    status=$?
    set -e
    expect_status 1 "$picture as the picture"
    expect_err "$picture: The file selected doesn't seem to be a valid image file. Please try again. ($cause)" \
        "$picture as the picture"
done <<'CASES'
pipe.png|it is a FIFO, not a regular file
/dev/zero|it is a device, not a regular file
folder.png|it is a folder
absent.png|No such file or directory
broken.png|not a picture of a known format
CASES
[[ -e special-out.png ]] && fail "a file was written for a special file as the picture"
run --export-heightmap wide-out.png --steps 4 Mountains
expect_status 2 "steps beyond the picture"
expect_err "--steps: 4 is outside the range 0 to 2 for a 256x256 picture" "steps beyond the picture"

step "a name holding a newline is printed escaped, on one line"
forged=$'forged\nWrote other.r16 (256x256, seed 1, heights 0 to 1).r16'
run --export-heightmap "$forged" --seed 5 Mountains
expect_status 0 "name with a newline"
[[ $(wc -l <out) -eq 1 ]] || fail "a newline in a name forged a line: $(cat out)"
grep -qF 'Wrote "forged\nWrote other.r16' out || fail "the name is not quoted and escaped: $(cat out)"
rm -f "$forged"

step "--threads above the cores erodes on the cores, without a warning"
run --threads 1024 --erode --erosion-steps 2 --export-heightmap threads.r16 Mountains
expect_status 0 "--threads 1024"
[[ -s err ]] && fail "--threads 1024 printed: $(head -c 300 err)"

step "out of memory is one line and status 1, and leaves no temporary"
set +e
(ulimit -v 400000; env -u DISPLAY HOME="$work" "$binary" --large-maps --steps 5 --export-heightmap huge.r16 Mountains) \
    >out 2>err
status=$?
set -e
expect_status 1 "out of memory"
[[ $(cat err) == "hillscape: out of memory" ]] || fail "out of memory printed: $(head -c 300 err)"
[[ -z $(find . -name '.hillscape-tmp-*' -print -quit) ]] || fail "out of memory left a temporary"

step "files that inflate to, or make a decoder read, far more than a picture: one line, status 1, within 1 GB"
python3 - <<'PY'
import struct, zlib
def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
header = chunk(b'IHDR', struct.pack('>IIBBBBB', 16, 16, 8, 0, 0, 0, 0))
text = chunk(b'zTXt', b'k\0\0' + zlib.compress(bytes(64 << 20), 9))
image = chunk(b'IDAT', zlib.compress(b'\0' * 17 * 16)) + chunk(b'IEND', b'')
open('text-bomb.png', 'wb').write(b'\x89PNG\r\n\x1a\n' + header + text + image)
# A 16 x 16 grey TIFF with 200 private tags that all point at one 4 MB block.
entries = [(256, 3, 1, 16), (257, 3, 1, 16), (258, 3, 1, 8), (259, 3, 1, 1), (262, 3, 1, 1),
           (273, 4, 1, 'pixels'), (277, 3, 1, 1), (278, 3, 1, 16), (279, 4, 1, 256)]
entries += [(40000 + k, 7, 4 << 20, 'block') for k in range(200)]
pixels = 8 + 2 + 12 * len(entries) + 4
tiff = b'II' + struct.pack('<HIH', 42, 8, len(entries))
for tag, kind, count, value in entries:
    value = pixels if value == 'pixels' else pixels + 256 if value == 'block' else value
    tiff += struct.pack('<HHII', tag, kind, count, value)
open('tag-bomb.tif', 'wb').write(tiff + bytes(4) + bytes(range(256)) + bytes(4 << 20))
PY
while IFS='|' read -r what arguments reason; do
    read -ra words <<<"$arguments"
    set +e
    (ulimit -v 1048576; env -u DISPLAY HOME="$work" "$binary" "${words[@]}" --export-heightmap bomb-out.r16) >out 2>err
    status=$?
    set -e
    expect_status 1 "$what"
    [[ $(wc -l <err) -eq 1 ]] || fail "$what: $(wc -l <err) lines on stderr"
    expect_err "$reason" "$what"
done <<'CASES'
zTXt picture|text-bomb.png|reached chunk/cache limits
TIFF tags picture|tag-bomb.tif|its tags would take
zTXt height map|--open-heightmap text-bomb.png|reached chunk/cache limits
TIFF tags height map|--open-heightmap tag-bomb.tif|its tags would take
TIFF tags elevation data|--elevation tag-bomb.tif|its tags would take
CASES
[[ -e bomb-out.r16 ]] && fail "a bomb's run wrote a height map"

step "a failed write names the file and the reason, status 1"
mkdir in-the-way.png
run --export-heightmap in-the-way.png Mountains
expect_status 1 "folder in the way"
expect_err "Can't write in-the-way.png: Is a directory" "folder in the way"
run --export-mesh missing/terrain.stl Mountains
expect_status 1 "missing folder"
expect_err "Can't write missing/terrain.stl: No such file or directory" "missing folder"
[[ -z $(find . -name '.*' ! -name . -print -quit) ]] || fail "temporary files were left: $(find . -name '.*' ! -name .)"

step "GDAL is loaded when elevation data is first read: without its module, that is one line and status 1"
{
    printf 'ncols 16\nnrows 16\nxllcorner 0\nyllcorner 0\ncellsize 30\n'
    for row in $(seq 0 15); do seq -s ' ' $((row * 16)) $((row * 16 + 15)); done
} >grid.asc
run --elevation grid.asc --elevation-side 16 --export-heightmap grid.tif
expect_status 0 "elevation data"
mkdir alone
cp "$binary" alone/hillscape
run_program alone/hillscape --elevation grid.asc --elevation-side 16 --export-heightmap alone.tif
expect_status 1 "elevation data without the module"
[[ $(wc -l <err) -eq 1 ]] || fail "elevation data without the module: $(wc -l <err) lines on stderr"
expect_err "hillscape: grid.asc: GDAL cannot be loaded (libhillscape-gdal.so is in neither $work/alone nor" \
    "elevation data without the module"
[[ -e alone.tif ]] && fail "elevation data without the module wrote a height map"
run_program alone/hillscape --export-heightmap alone.png --steps 1 map.png
expect_status 0 "a picture without the module"
set +e
env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen HILLSCAPE_EXIT_AFTER_FRAMES=3 HILLSCAPE_FRAME_LOG=1 \
    HILLSCAPE_RESOURCES="$(dirname "$binary")/resources" HOME="$work" timeout 60 alone/hillscape --elevation grid.asc \
    --elevation-side 16 >out 2>err
status=$?
set -e
expect_status 0 "viewer with elevation data without the module"
expect_err "Fractal Terrain: The elevation data grid.asc can't be opened: GDAL cannot be loaded" \
    "viewer with elevation data without the module"
expect_err "hillscape: 3 frames drawn" "viewer with elevation data without the module"

step "the viewer opens the picture named on the command line; a refused one alerts and falls back"
view() { # picture: a few unattended frames on SDL's offscreen driver, alerts on stderr
    set +e
    env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen HILLSCAPE_EXIT_AFTER_FRAMES=3 HILLSCAPE_FRAME_LOG=1 \
        HOME="$work" timeout 60 "$binary" --steps 1 "$1" >out 2>err
    status=$?
    set -e
}
view map.png
expect_status 0 "viewer with map.png"
expect_err "hillscape: 3 frames drawn" "viewer with map.png"
grep -q "Fractal Terrain:" err && fail "viewer with map.png showed an alert: $(cat err)"
view broken.png
expect_status 0 "viewer with broken.png"
expect_err "Fractal Terrain: The file selected doesn't seem to be a valid image file. Please try again." "viewer with broken.png"
expect_err "hillscape: 3 frames drawn" "viewer with broken.png"
view pipe.png
expect_status 0 "viewer with a FIFO"
expect_err "Fractal Terrain: The file selected doesn't seem to be a valid image file. Please try again." "viewer with a FIFO"
expect_err "pipe.png: The file selected doesn't seem to be a valid image file. Please try again. (it is a FIFO" \
    "viewer with a FIFO"

if ((failures > 0)); then
    echo "$failures failures" >&2
    exit 1
fi
echo "all command-line checks passed"
