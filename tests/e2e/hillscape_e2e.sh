#!/usr/bin/env bash
# Runs the real hillscape on a private X server and uses it as a person would: dismisses the
# driver warning, flies with the wheel, toggles the octree boxes with F5, turns with a drag,
# opens a picture through the file chooser, saves the height map and a screenshot, and quits.
# Screenshots are compared in the render view only (the panel's frame time changes every frame).
#   hillscape_e2e.sh path/to/hillscape
# With HILLSCAPE_E2E_SHOTS=folder the screenshots are kept there for a look.
# Every wait is for a condition (a window, a number of frames the viewer logged, a picture on the
# screen), each with a generous bound, so a slow or busy machine only makes the run longer.
set -euo pipefail

binary=$(realpath "$1")
work=$(mktemp -d)
app=""
app_err="" # the running viewer's stderr
server=""

# A private X server with a screen of $1 (WxH) on a display number it finds free itself
# (-displayfd), so that tests running side by side never race for one; it replaces the last one.
start_server() {
    local deadline=$((SECONDS + 60))
    stop_server
    rm -f "$work/display"
    Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
    server=$!
    until [[ -s "$work/display" ]]; do
        kill -0 "$server" 2>/dev/null || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
        (( SECONDS < deadline )) || fail "Xvfb did not report its display in 60 s"
        sleep 0.1
    done
    export DISPLAY=":$(head -n1 "$work/display")"
}
stop_server() {
    if [[ -n "$server" ]]; then
        kill "$server" 2>/dev/null || true
        wait "$server" 2>/dev/null || true
        server=""
    fi
}

cleanup() {
    if [[ -n "$app" ]] && kill -0 "$app" 2>/dev/null; then kill -KILL "$app"; fi
    stop_server
    if [[ -n "${HILLSCAPE_E2E_SHOTS:-}" ]]; then mkdir -p "$HILLSCAPE_E2E_SHOTS" && cp "$work"/*.png "$HILLSCAPE_E2E_SHOTS"/; fi
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    [[ -n "$app_err" && -f "$app_err" ]] && grep -v -E '^hillscape: (frame [0-9]*|input|panel actions) at ' "$app_err" | sed 's/^/  app: /' >&2
    exit 1
}
step() { echo "-- $*"; }

# Window id of the top-level window titled exactly $1 (SDL titles are UTF-8 WM_NAME, which
# xdotool search --name does not match), or nothing.
# (awk reads to the end: xwininfo must not die of a closed pipe.)
window_titled() { xwininfo -root -tree | awk -v title=" \"$1\": (" 'index($0, title) && !id { id = $1 } END { print id }'; }

# Polls until the command succeeds, for at most $1 seconds; false when it never did. The viewer
# must stay alive meanwhile.
wait_until() {
    local deadline=$((SECONDS + $1))
    shift
    while ! "$@"; do
        (( SECONDS < deadline )) || return 1
        kill -0 "$app" 2>/dev/null || fail "hillscape exited while waiting for: $*"
        sleep 0.1
    done
}

window_present() { [[ -n "$(window_titled "$1")" ]]; }
window_gone() { [[ -z "$(window_titled "$1")" ]]; }
window_viewable() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }

wait_for_window() {
    wait_until 120 window_present "$1" || fail "no window \"$1\" appeared in 120 s"
    window_titled "$1"
}

# Dismisses the alert window titled $1 with Return once it is mapped. A Return is sent again only
# when the window is still there long after the first (a key lost before the box took input), so
# a late one cannot reach the next window.
dismiss_alert() {
    local id wait
    id=$(wait_for_window "$1")
    for wait in 10 20 30; do
        wait_until 60 window_viewable "$id" || fail "the alert \"$1\" was never shown"
        xdotool windowfocus --sync "$id" key Return 2>/dev/null || true
        wait_until "$wait" window_gone "$1" && return 0
    done
    fail "the alert \"$1\" could not be dismissed"
}

# The number of the last frame the viewer logged (HILLSCAPE_FRAME_LOG) to $app_err, 0 before the first.
last_frame() { sed -n 's/^hillscape: frame \([0-9]*\) at .*/\1/p' "$app_err" | tail -n1 | grep . || echo 0; }
frames_reached() { (( $(last_frame) >= $1 )); }
# Lets $1 more frames (5 unless told) be presented: input sent before is handled and drawn by then.
settle() {
    local target=$(($(last_frame) + ${1:-5}))
    wait_until 120 frames_reached "$target" || fail "the viewer stopped presenting frames at $(last_frame)"
}

view_width=0
view_height=0
# Screenshot of the render view (the window minus the panel at its right edge) into $1.
shoot() { import -window root -crop "${view_width}x${view_height}+0+0" +repage "$work/$1.png"; }
# Screenshot of the whole screen into $1.
shoot_screen() { import -window root "$work/$1.png"; }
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
# The middle of the panel's control named $1 ("mode.2", "source", "source.4") as "x y", from the
# layout file the viewer keeps up to date; waits until that control is laid out.
layout_of() { awk -v name="$1" '$1 == name { printf "%d %d", ($2 + $4) / 2, ($3 + $5) / 2 }' "$work/layout" 2>/dev/null; }
control_laid_out() { [[ -n "$(layout_of "$1")" ]]; }
laid_out() {
    wait_until 120 control_laid_out "$1" || fail "the panel never laid out \"$1\""
    layout_of "$1"
}
# Whether the file chooser covers the window: the middle of its list is dark throughout, over the
# view and over the panel's controls alike (a dark terrain alone leaves the panel bright).
chooser_shown() {
    shoot_screen chooser &&
        convert "$work/chooser.png" -crop 1000x500+200+150 -colorspace Gray -format "%[fx:maxima < 0.15 ? 1 : 0]" \
            info: | grep -q '^1$'
}

step "without a display it says so in one line and exits with 1, whatever driver SDL tries"
# As over SSH: SDL picks its driver itself, and may fall back to one that shows nothing. timeout
# only stops a hang; a working viewer exits at once.
no_display() { # extra env settings...
    local status=0
    env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$@" timeout 60 "$binary" >"$work/nodisplay.out" \
        2>"$work/nodisplay.err" || status=$?
    (( status == 1 )) || fail "exit status $status without a display ($*)"
    [[ $(wc -l <"$work/nodisplay.err") -eq 1 ]] ||
        fail "expected one line on stderr ($*), got: $(cat "$work/nodisplay.err")"
    grep -q '^hillscape: cannot open a display: ' "$work/nodisplay.err" ||
        fail "unclear message ($*): $(cat "$work/nodisplay.err")"
    [[ ! -s "$work/nodisplay.out" ]] || fail "wrote to stdout without a display ($*)"
}
no_display
no_display SDL_VIDEODRIVER=x11


step "with no simulation configured the empty scene is presented at the 60 Hz timer's pace"
# The same resources, but a settings file without a simulation entry (a class it named that does
# not exist would be a damaged resource, fatal): no terrain and no warning, and a
# small screen (the window fills it), so drawing is cheap and the 60 Hz frame timer alone sets
# the pace. (On a full 1280x800 screen a busy 2-core machine took 28 ms a frame.)
start_server 640x400
mkdir -p "$work/resources"
for file in "$(dirname "$binary")"/resources/*; do ln -s "$file" "$work/resources/"; done
rm "$work/resources/Info.settings"
echo "Comment = no simulation class here" >"$work/resources/Info.settings"
# The pace is taken from the times the viewer logs for its frames, after the first one, so a slow
# start-up does not count; the median gap between frames stays at the timer's period even when
# a busy machine delays a few of them.
app_err="$work/paced.err"
HILLSCAPE_RESOURCES="$work/resources" HILLSCAPE_FRAME_LOG=1 "$binary" >/dev/null 2>"$app_err" &
app=$!
wait_for_window "Hillscape" >/dev/null
wait_until 120 frames_reached 241 || fail "only $(last_frame) frames were presented in 120 s"
kill -TERM "$app"
wait "$app" || fail "exit status $? after the quit request"
app=""
# Presentation times in ms: each frame's start plus its drawing time.
read -r gaps median_ms rate < <(
    sed -n 's/^hillscape: frame [0-9]* at \([0-9.]*\) ms presented after \([0-9.]*\) ms$/\1 \2/p' "$app_err" |
        awk '{ at = $1 + $2 } NR == 1 { first = at } NR > 1 { print at - previous } { previous = at }
            END { print "span", at - first }' |
        sort -g | awk '$1 == "span" { span = $2; next } { gap[++n] = $1 }
            END { printf "%d %.2f %.1f\n", n, gap[int((n + 1) / 2)], n * 1000 / span }')
(( gaps >= 240 )) || fail "only $gaps frame gaps logged"
echo "   $gaps frame gaps: median $median_ms ms, $rate frames per second on average"
# Never faster than the 60 Hz timer allows, whatever the load. A busy machine can only lengthen the
# gaps (26-32 ms were seen at a load of 60 on 15 cores), so the upper bound is generous: it catches a
# loop that stalls or waits for input, not a slow machine.
awk -v m="$median_ms" 'BEGIN { exit !(m >= 12.5 && m <= 100) }' ||
    fail "a median gap of $median_ms ms between frames is not the 60 Hz timer's pace"

step "HILLSCAPE_EXIT_AFTER_FRAMES=3 ends the run after three frames"
app_err="$work/unattended.err"
HILLSCAPE_RESOURCES="$work/resources" HILLSCAPE_EXIT_AFTER_FRAMES=3 HILLSCAPE_FRAME_LOG=1 "$binary" \
    >/dev/null 2>"$app_err" &
app=$!
app_exited() { ! kill -0 "$app" 2>/dev/null; }
deadline=$((SECONDS + 120))
until app_exited; do (( SECONDS < deadline )) || fail "still running after 120 s"; sleep 0.1; done
wait "$app" || fail "exit status $? after three frames"
app=""
grep -qx 'hillscape: 3 frames drawn' "$app_err" || fail "not three frames: $(tail -n1 "$app_err")"

start_server 1280x800

step "a HILLSCAPE_EXIT_AFTER_FRAMES that is not a positive whole number is ignored with one warning"
for value in 0 "" 12x; do
    HILLSCAPE_EXIT_AFTER_FRAMES="$value" "$binary" >/dev/null 2>"$app_err" &
    app=$!
    dismiss_alert "Warning" # the driver warning still waits for the user
    warnings=$(grep -c '^Warning: HILLSCAPE_EXIT_AFTER_FRAMES' "$app_err" || true)
    (( warnings == 1 )) || fail "$warnings warnings for HILLSCAPE_EXIT_AFTER_FRAMES=\"$value\""
    kill -TERM "$app"
    wait "$app" || fail "exit status $? after the quit request"
    app=""
done

step "it starts and shows the driver warning, which Return dismisses"
mkdir -p "$work/home"
convert -size 64x64 xc:black "$work/home/flat.png" # a flat picture for the file chooser
app_err="$work/stderr"
HOME="$work/home" HILLSCAPE_FRAME_LOG=1 HILLSCAPE_PANEL_LAYOUT="$work/layout" "$binary" >"$work/stdout" \
    2>"$app_err" &
app=$!
dismiss_alert "Warning"

step "the Hillscape window appears and draws the terrain"
main=$(wait_for_window "Hillscape")
read -r window_height < <(xwininfo -id "$main" | awk '/Height:/{print $2}')
laid_out panel >/dev/null
view_width=$(awk '$1 == "panel" { print $2 }' "$work/layout")
view_height=$window_height
xdotool windowfocus --sync "$main"
view_drawn() { shoot start && not_blank start; }
wait_until 120 view_drawn || fail "the render view stays blank"

step "frames keep coming: the wheel sets the camera moving"
xdotool mousemove 300 300
for _ in $(seq 1 20); do xdotool click 4; done
settle
shoot moving1
settle 10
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
    settle
    shoot "mode$mode"
    import -window root "$work/mode$mode-window.png"
    not_blank "mode$mode" || fail "render mode $mode is blank"
done
for a in 0 1 2; do
    for b in $(seq $((a + 1)) 3); do expect_change "mode$a" "mode$b" "render modes $a and $b"; done
done

step "another built-in picture rebuilds the terrain"
# shellcheck disable=SC2046
xdotool mousemove $(laid_out mode.1) click 1 # shading draws fastest of the filled modes
settle
shoot shaded
choose_source() { # popup entry
    # shellcheck disable=SC2046
    xdotool mousemove $(laid_out source) click 1
    # shellcheck disable=SC2046 # the entry is laid out once the popup is open
    xdotool mousemove $(laid_out "source.$1") click 1
}
choose_source 1 # Island
settle
shoot island
expect_change shaded island "Island instead of Mountains"
choose_source 0 # back to Mountains, drawn as before: no subdivision, so no noise
settle
shoot mountains
expect_same shaded mountains "Mountains again"

step "a bad file chosen in the file chooser shows the alert and keeps the terrain"
echo "not a picture" >"$work/home/broken.png"
choose_source 4
wait_until 120 chooser_shown || fail "the file chooser did not open"
xdotool key Down Down Return # "..", then broken.png
dismiss_alert "Fractal Terrain"
# The chooser asks again; cancelling falls back to the first picture. (A key sent before its
# loop runs waits in the event queue.)
xdotool windowfocus --sync "$main" key Escape
settle
shoot kept
expect_same mountains kept "terrain after the rejected file"

step "the file chooser opens from the source popup and loads a picture"
choose_source 4 # the file entry
wait_until 120 chooser_shown || fail "the file chooser did not open"
xdotool key Down Down Down Return # "..", broken.png, then flat.png
settle
shoot flat
expect_change kept flat "flat picture loaded"

step "Ctrl+S saves the height map into the home folder, F12 a picture of the view"
# save_through file: the save dialog opens in the home folder with the name given; Return saves.
save_through() {
    wait_until 120 chooser_shown || fail "the save dialog did not open"
    xdotool key Return
    saving="$work/home/$1"
    wait_until 120 file_saved || fail "$1 was not saved in the home folder"
    settle # the dialog gone and the view drawn again
}
file_saved() { [[ -s "$saving" ]]; }
xdotool key ctrl+s
save_through terrain.png
read -r depth width height < <(identify -format '%[depth] %w %h\n' "$work/home/terrain.png")
(( depth == 16 && width == height )) || fail "terrain.png is $depth-bit, $width x $height"
identify -verbose "$work/home/terrain.png" | grep -q 'HeightRange:' || fail "terrain.png has no HeightRange"
xdotool key F12
save_through screenshot.png
read -r width height < <(identify -format '%w %h\n' "$work/home/screenshot.png")
(( width == view_width && height == view_height )) ||
    fail "the screenshot is $width x $height, the view $view_width x $view_height"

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
