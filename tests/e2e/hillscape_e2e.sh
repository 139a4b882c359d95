#!/usr/bin/env bash
# Runs the real hillscape on a private X server and uses it as a person would: dismisses the
# driver warning, flies with the wheel, toggles the octree boxes with F5, turns with a drag,
# opens a picture through the file chooser, and quits. Screenshots are compared in the render
# view only (the panel's frame time changes every frame).
#   hillscape_e2e.sh path/to/hillscape
# With HILLSCAPE_E2E_SHOTS=folder the screenshots are kept there for a look.
set -euo pipefail

binary=$(realpath "$1")
work=$(mktemp -d)
app=""
server=""
cleanup() {
    if [[ -n "$app" ]] && kill -0 "$app" 2>/dev/null; then kill -KILL "$app"; fi
    if [[ -n "$server" ]]; then kill "$server" 2>/dev/null || true; fi
    if [[ -n "${HILLSCAPE_E2E_SHOTS:-}" ]]; then mkdir -p "$HILLSCAPE_E2E_SHOTS" && cp "$work"/*.png "$HILLSCAPE_E2E_SHOTS"/; fi
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    [[ -f "$work/stderr" ]] && sed 's/^/  app: /' "$work/stderr" >&2
    exit 1
}
step() { echo "-- $*"; }

# Window id of the top-level window titled exactly $1 (SDL titles are UTF-8 WM_NAME, which
# xdotool search --name does not match), or nothing.
window_titled() { xwininfo -root -tree | awk -v title=" \"$1\": (" 'index($0, title) { print $1; exit }'; }

wait_for_window() {
    local id
    for _ in $(seq 1 300); do
        id=$(window_titled "$1")
        if [[ -n "$id" ]]; then echo "$id"; return 0; fi
        kill -0 "$app" 2>/dev/null || fail "hillscape exited while waiting for the window \"$1\""
        sleep 0.1
    done
    fail "no window \"$1\" appeared"
}

# Dismisses the alert window titled $1 with Return once it is mapped. A Return is sent again only
# when the window is still there well after the first, so a late one cannot reach the next window.
dismiss_alert() {
    local id
    id=$(wait_for_window "$1")
    for _ in $(seq 1 5); do
        for _ in $(seq 1 50); do
            xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable' && break
            sleep 0.1
        done
        xdotool windowfocus --sync "$id" key Return 2>/dev/null || true
        for _ in $(seq 1 30); do
            [[ -z "$(window_titled "$1")" ]] && return 0
            sleep 0.1
        done
    done
    fail "the alert \"$1\" could not be dismissed"
}

view_width=0
view_height=0
# Screenshot of the render view (the window minus the panel at its right edge) into $1.
shoot() { import -window root -crop "${view_width}x${view_height}+0+0" +repage "$work/$1.png"; }
# Number of pixels that differ noticeably between two screenshots.
# (compare exits with 1 when the pictures differ.)
differing() { { compare -metric AE -fuzz 3% "$work/$1.png" "$work/$2.png" null: 2>&1 || true; } | cut -d' ' -f1; }
# Whether a screenshot shows something: its mean brightness is above 2 percent.
not_blank() {
    convert "$work/$1.png" -colorspace Gray -format "%[fx:mean > 0.02 ? 1 : 0]" info: | grep -q '^1$'
}

expect_change() { # name-before name-after what
    local count
    count=$(differing "$1" "$2")
    (( count > 2000 )) || fail "$3: only $count pixels changed"
    echo "   $3: $count pixels changed"
}
expect_same() {
    local count
    count=$(differing "$1" "$2")
    (( count < 200 )) || fail "$3: $count pixels changed"
}
# Lets a few frames pass (the software renderer draws some per second).
settle() { sleep "${1:-1.5}"; }
# The middle of the panel's control named $1 ("mode.2", "source", "source.4") as "x y", from the
# layout file the viewer keeps up to date; waits until that control is laid out.
laid_out() {
    local where
    for _ in $(seq 1 100); do
        where=$(awk -v name="$1" '$1 == name { printf "%d %d", ($2 + $4) / 2, ($3 + $5) / 2 }' "$work/layout" 2>/dev/null || true)
        if [[ -n "$where" ]]; then echo "$where"; return 0; fi
        sleep 0.1
    done
    fail "the panel never laid out \"$1\""
}

step "without a display it says so in one line and exits with 1"
set +e
env -u DISPLAY SDL_VIDEODRIVER=x11 "$binary" >"$work/nodisplay.out" 2>"$work/nodisplay.err"
status=$?
set -e
(( status == 1 )) || fail "exit status $status without a display"
[[ $(wc -l <"$work/nodisplay.err") -eq 1 ]] || fail "expected one line on stderr, got: $(cat "$work/nodisplay.err")"
grep -q '^hillscape: cannot open a display: ' "$work/nodisplay.err" || fail "unclear message: $(cat "$work/nodisplay.err")"
[[ ! -s "$work/nodisplay.out" ]] || fail "wrote to stdout without a display"

# A private X server on a display number it finds free itself (-displayfd), so that tests
# running side by side never race for one.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
server=$!
for _ in $(seq 1 100); do
    [[ -s "$work/display" ]] && break
    kill -0 "$server" 2>/dev/null || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    sleep 0.1
done
[[ -s "$work/display" ]] || fail "Xvfb did not report its display"
export DISPLAY=":$(head -n1 "$work/display")"

step "with no simulation configured the empty scene is presented at about 60 frames per second"
# The same resources, but a settings file naming no simulation: no terrain and no warning, so
# drawing is cheap and the 60 Hz frame timer alone sets the pace.
mkdir -p "$work/resources"
for file in "$(dirname "$binary")"/resources/*; do ln -s "$file" "$work/resources/"; done
rm "$work/resources/Info.settings"
echo "SimulationClass = NoSuchSimulation" >"$work/resources/Info.settings"
HILLSCAPE_RESOURCES="$work/resources" HILLSCAPE_FRAME_LOG=1 "$binary" >/dev/null 2>"$work/paced.err" &
app=$!
wait_for_window "Hillscape" >/dev/null
sleep 4
kill -TERM "$app"
wait "$app" || fail "exit status $? after the quit request"
app=""
paced=$(sed -n 's/^hillscape: \([0-9]*\) frames drawn$/\1/p' "$work/paced.err")
[[ -n "$paced" ]] || fail "no frame count on stderr: $(cat "$work/paced.err")"
echo "   $paced frames in about 4 s"
(( paced >= 150 && paced <= 300 )) || fail "$paced frames in about 4 s is not about 60 per second"

step "it starts and shows the driver warning, which Return dismisses"
mkdir -p "$work/home"
convert -size 64x64 xc:black "$work/home/flat.png" # a flat picture for the file chooser
HOME="$work/home" HILLSCAPE_FRAME_LOG=1 HILLSCAPE_PANEL_LAYOUT="$work/layout" "$binary" >"$work/stdout" 2>"$work/stderr" &
app=$!
dismiss_alert "Warning"

step "the Hillscape window appears and draws the terrain"
main=$(wait_for_window "Hillscape")
read -r window_height < <(xwininfo -id "$main" | awk '/Height:/{print $2}')
laid_out panel >/dev/null
view_width=$(awk '$1 == "panel" { print $2 }' "$work/layout")
view_height=$window_height
xdotool windowfocus --sync "$main"
for _ in $(seq 1 150); do
    shoot start
    not_blank start && break
    sleep 0.2
done
not_blank start || fail "the render view stays blank"

step "frames keep coming: the wheel sets the camera moving"
xdotool mousemove 300 300
for _ in $(seq 1 20); do xdotool click 4; done
settle
shoot moving1
settle
shoot moving2
expect_change moving1 moving2 "camera flying forward"
for _ in $(seq 1 20); do xdotool click 5; done # back to standstill
settle
shoot still1
settle
shoot still2
expect_same still1 still2 "camera at rest"

step "F5 shows the octree boxes and F5 again hides them"
xdotool key F5
settle
shoot boxes
expect_change still2 boxes "octree boxes on"
xdotool key F5
settle
shoot noboxes
expect_same still2 noboxes "octree boxes off"

step "a drag turns the view"
xdotool mousemove 300 300 mousedown 1
for x in $(seq 310 10 400); do xdotool mousemove "$x" 320; done
xdotool mouseup 1
settle
shoot turned
expect_change noboxes turned "drag"

step "the four render modes look different and none is blank"
for mode in 0 1 2 3; do
    # shellcheck disable=SC2046 # laid_out gives x and y
    xdotool mousemove $(laid_out "mode.$mode") click 1
    settle 2.5
    shoot "mode$mode"
    import -window root "$work/mode$mode-window.png"
    not_blank "mode$mode" || fail "render mode $mode is blank"
done
for a in 0 1 2; do
    for b in $(seq $((a + 1)) 3); do expect_change "mode$a" "mode$b" "render modes $a and $b"; done
done

step "another built-in picture rebuilds the terrain"
xdotool mousemove $(laid_out mode.1) click 1 # shading draws fastest of the filled modes
settle 2.5
shoot shaded
choose_source() { # popup entry
    xdotool mousemove $(laid_out source) click 1
    xdotool mousemove $(laid_out "source.$1") click 1
}
choose_source 1 # Island
settle 3
shoot island
expect_change shaded island "Island instead of Mountains"
choose_source 0 # back to Mountains, drawn as before: no subdivision, so no noise
settle 3
shoot mountains
expect_same shaded mountains "Mountains again"

step "a bad file chosen in the file chooser shows the alert and keeps the terrain"
echo "not a picture" >"$work/home/broken.png"
choose_source 4
settle 2
xdotool key Down Down Return # "..", then broken.png
dismiss_alert "Fractal Terrain"
settle
xdotool key Escape # the chooser asks again; cancelling falls back to the first picture
settle 3
shoot kept
expect_same mountains kept "terrain after the rejected file"

step "the file chooser opens from the source popup and loads a picture"
choose_source 4 # the file entry
settle
xdotool key Down Down Down Return # "..", broken.png, then flat.png
settle 3
shoot flat
expect_change kept flat "flat picture loaded"

step "it quits on request and has drawn frames all along"
kill -TERM "$app"
set +e
wait "$app"
status=$?
set -e
app=""
(( status == 0 )) || fail "exit status $status after the quit request"
frames=$(sed -n 's/^hillscape: \([0-9]*\) frames drawn$/\1/p' "$work/stderr")
[[ -n "$frames" ]] || fail "no frame count on stderr"
(( frames >= 20 )) || fail "only $frames frames were drawn"
echo "   $frames frames drawn"
echo "PASS"
