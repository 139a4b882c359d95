#!/usr/bin/env bash
# R8: a rebuild as a user sees it. Runs the real viewer on a private X server, clicks the
# subdivision slider's ticks (the built-in 256 x 256 picture: 256, 512 and 1024 samples per side)
# in turns, and reads the viewer's frame log. For every click:
#   wait       from the click until the viewer takes it: the rest of the frame being drawn when it
#              came (a frame of the old terrain, which nothing can shorten)
#   latency    from there to the moment the first frame that shows the new terrain is presented:
#              the panel's pass and the rebuild (generation, upload) and that first frame
#   reference  the generation time plus one frame of the new terrain (the median of the three
#              frames after that first one)
# and prints, per size, the medians of the parts and of latency / reference as "R8_256 <ratio>",
# "R8_512" and "R8_1024", and the latency of the first click to each size (first use of its grid
# mesh and of its texture size).
#   rebuild_latency.sh path/to/hillscape [rounds]
set -euo pipefail

binary=$(realpath "$1")
rounds=${2:-5}
work=$(mktemp -d)
app=""
server=""
cleanup() {
    if [[ -n "$app" ]] && kill -0 "$app" 2>/dev/null; then kill -KILL "$app"; fi
    if [[ -n "$server" ]]; then kill "$server" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "rebuild_latency: $*" >&2
    exit 1
}
now_ms() { echo $(($(date +%s%N) / 1000)) | sed 's/\(...\)$/.\1/'; }
window_titled() { xwininfo -root -tree | awk -v title=" \"$1\": (" 'index($0, title) { print $1; exit }'; }
wait_for() { # seconds command...
    local tries=$(($1 * 10))
    shift
    for _ in $(seq 1 "$tries"); do
        if "$@"; then return 0; fi
        kill -0 "$app" 2>/dev/null || fail "the viewer exited: $(tail -n 3 "$work/log")"
        sleep 0.1
    done
    return 1
}
laid_out() { [[ -n "$(where "$1")" ]]; }
where() { awk -v name="$1" '$1 == name { printf "%d %d", ($2 + $4) / 2, ($3 + $5) / 2 }' "$work/layout" 2>/dev/null || true; }
alert_mapped() {
    local id
    id=$(window_titled Warning)
    [[ -n "$id" ]] && xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable'
}

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
server=$!
for _ in $(seq 1 100); do [[ -s "$work/display" ]] && break; sleep 0.1; done
[[ -s "$work/display" ]] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(head -n1 "$work/display")"

HOME="$work" HILLSCAPE_FRAME_LOG=1 HILLSCAPE_PANEL_LAYOUT="$work/layout" "$binary" >/dev/null 2>"$work/log" &
app=$!
wait_for 30 alert_mapped || fail "no driver warning appeared"
xdotool windowfocus --sync "$(window_titled Warning)" key Return
wait_for 30 laid_out steps.2 || fail "the subdivision slider was never laid out"

# One click on the tick of $1 steps; prints "side latency wait actions generation first steady".
measure() {
    local lines clicked
    lines=$(wc -l <"$work/log")
    clicked=$(now_ms)
    # shellcheck disable=SC2046 # "x y"
    xdotool mousemove $(where "steps.$1") click 1
    settled() { [[ $(tail -n +"$lines" "$work/log" | awk '/height map/ { built = 1 } built && / presented / { n++ } END { print n + 0 }') -ge 4 ]]; }
    wait_for 120 settled || fail "no rebuild after the click on $1 steps"
    tail -n +"$lines" "$work/log" | awk -v clicked="$clicked" '
        / input at / && !input && $4 >= clicked { input = $4 }
        /height map/ && input { side = $4 + 0; generation = $7 }
        / panel actions at / && side && !done { done = $5 + $8 }
        / presented after / && done && $5 >= done {
            frames[++n] = $9
            if (n == 1) presented = $5 + $9
        }
        END {
            # the median of the three frames after the first
            a = frames[2]; b = frames[3]; c = frames[4]
            steady = (a > b) ? ((b > c) ? b : ((a > c) ? c : a)) : ((a > c) ? a : ((b > c) ? c : b))
            printf "%d %.3f %.3f %.3f %.3f %.3f %.3f\n", side, input - clicked, presented - input,
                done - input - generation, generation, frames[1], steady
        }'
}

for _ in $(seq 1 "$rounds"); do
    for steps in 2 1 0; do
        measure "$steps" >>"$work/samples"
        sleep 0.5
    done
done

echo "side: medians of wait + latency (panel and upload + generation + first frame) against generation + steady frame, ms"
for side in 256 512 1024; do
    awk -v side="$side" '$1 == side' "$work/samples" | awk -v side="$side" '
        function median(column, j, k, t, v) {
            for (j = 1; j <= NR; j++) v[j] = column == 0 ? ratio[j] : part[column, j]
            for (j = 1; j <= NR; j++) for (k = j + 1; k <= NR; k++) if (v[k] < v[j]) { t = v[j]; v[j] = v[k]; v[k] = t }
            return v[int((NR + 1) / 2)]
        }
        { ratio[NR] = $3 / ($5 + $7); for (i = 2; i <= 7; i++) part[i, NR] = $i; if (NR == 1) first = $3 }
        END {
            printf "%d: wait %.1f + latency %.1f (%.1f + %.1f + %.1f) against %.1f + %.1f; first click %.1f; %d clicks\n",
                side, median(2), median(3), median(4), median(5), median(6), median(5), median(7), first, NR
            printf "R8_%d %.3f\n", side, median(0)
        }'
done
