#!/usr/bin/env bash
# Starts the real hillscape (SDL's offscreen driver, no display needed) once per damaged resource:
# each resource in turn missing, a folder, a FIFO, empty or garbage. A resource the start-up reads
# must end the run with status 1 and a message naming it; one it reads later (other grid sizes,
# other pictures) must leave the first frames drawn. Never a silent flat, grey or black view.
#   damaged_resources.sh path/to/hillscape
set -euo pipefail

binary=$(realpath "$1")
built=$(dirname "$binary")/resources
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# resource | what the message names | expected outcome | damages
cases=(
    "Info.settings|Info.settings|named|missing folder fifo empty garbage"
    "terrain.vert|terrain.vert|named|missing folder fifo empty garbage"
    "terrain.frag|terrain.frag|named|missing folder fifo empty garbage"
    "water.png|water.png|named|missing fifo garbage"
    "grass.png|grass.png|named|missing fifo empty"
    "snow.png|snow.png|named|missing folder garbage"
    "Mountains.png|Mountains|named|missing folder fifo empty garbage"
    "grid_256.octree|grid_256|named|missing folder fifo empty garbage"
    "Hills.png|Hills|frame|missing garbage"
    "grid_1024.octree|grid_1024|frame|missing fifo"
    "grid_16.octree|grid_16|frame|garbage"
)

damage() { # $1 file, $2 damage
    rm -f "$1"
    case $2 in
    missing) ;;
    folder) mkdir "$1" ;;
    fifo) mkfifo "$1" ;;
    empty) : >"$1" ;;
    garbage) head -c 4096 /dev/urandom >"$1" ;;
    esac
}

# Runs one case in its own copy of the resources; prints nothing when it holds, else why not.
run_case() { # resource named expectation damage index
    local folder="$work/$5" status=0
    mkdir -p "$folder/resources"
    ln -s "$built"/* "$folder/resources/"
    damage "$folder/resources/$1" "$4"
    HILLSCAPE_RESOURCES="$folder/resources" SDL_VIDEODRIVER=offscreen HILLSCAPE_EXIT_AFTER_FRAMES=1 HILLSCAPE_FRAME_LOG=1 \
        timeout 60 "$binary" >/dev/null 2>"$folder/err" </dev/null || status=$?
    local last
    last=$(grep -a -v '^Warning: NOTE:' "$folder/err" | grep -a . | head -n 1 || true)
    if [[ $3 == named ]]; then
        ((status == 1)) && grep -a -q -F "$2" "$folder/err" ||
            echo "$1 $4: expected status 1 and a message naming $2, got status $status: $last"
    else
        ((status == 0)) && grep -a -q '^hillscape: 1 frames drawn' "$folder/err" ||
            echo "$1 $4: expected the first frame, got status $status: $last"
    fi
}

index=0
for entry in "${cases[@]}"; do
    IFS='|' read -r resource named expectation damages <<<"$entry"
    for what in $damages; do
        echo "$resource|$named|$expectation|$what|$((index += 1))"
    done
done >"$work/cases"

# Two at a time: most runs end within a fraction of a second, the frame ones within about one.
export -f run_case damage
export binary built work
failures=$(xargs -P 2 -I{} bash -c 'IFS="|" read -r r n e d i <<<"{}"; run_case "$r" "$n" "$e" "$d" "$i"' \
    <"$work/cases")
if [[ -n "$failures" ]]; then
    echo "FAIL:" >&2
    echo "$failures" >&2
    exit 1
fi
echo "$(wc -l <"$work/cases") damaged resources: each named in a fatal message or the first frame drawn"
