#!/usr/bin/env bash
# Installs the build into a temporary prefix and runs the installed viewer on a private X server
# for a few frames: it must find its resources under share/hillscape (grid meshes compressed),
# draw, and exit normally.
#   install_and_run.sh BUILD_DIR
set -euo pipefail
build=$(realpath "$1")
work=$(mktemp -d)
server=""
cleanup() {
    if [[ -n "$server" ]]; then kill "$server" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    [[ -f "$work/stderr" ]] && sed 's/^/  app: /' "$work/stderr" >&2
    exit 1
}

cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" || fail "cmake --install: $(cat "$work/install.log")"
for file in bin/hillscape share/applications/hillscape.desktop share/icons/hicolor/128x128/apps/hillscape.png \
    share/hillscape/terrain.vert share/hillscape/Info.settings share/hillscape/grid_1024.octree.bz2; do
    [[ -s "$work/prefix/$file" ]] || fail "$file is not installed"
done
if compgen -G "$work/prefix/share/hillscape/*.octree" >/dev/null; then fail "uncompressed grids are installed"; fi
echo "installed: $(du -sk "$work/prefix" | cut -f1) KiB"

# GDAL's module, opened on first use from the library folder beside bin/: elevation data reads.
compgen -G "$work/prefix/lib*/hillscape/libhillscape-gdal.so" >/dev/null ||
    [[ -n $(find "$work/prefix" -path '*/hillscape/libhillscape-gdal.so') ]] || fail "the GDAL module is not installed"
{
    printf 'ncols 16\nnrows 16\nxllcorner 0\nyllcorner 0\ncellsize 30\n'
    for row in $(seq 0 15); do seq -s ' ' $((row * 16)) $((row * 16 + 15)); done
} >"$work/grid.asc"
env -u HILLSCAPE_RESOURCES HOME="$work" "$work/prefix/bin/hillscape" --elevation "$work/grid.asc" --elevation-side 16 \
    --export-heightmap "$work/grid.tif" >"$work/stdout" 2>"$work/stderr" || fail "the installed batch mode cannot read elevation data"
[[ -s "$work/grid.tif" ]] || fail "the installed batch mode wrote no GeoTIFF"

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
server=$!
for _ in $(seq 1 100); do
    [[ -s "$work/display" ]] && break
    kill -0 "$server" 2>/dev/null || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    sleep 0.1
done
[[ -s "$work/display" ]] || fail "Xvfb did not report its display"

# Started from elsewhere, with nothing pointing at the build tree.
cd "$work"
set +e
env -u HILLSCAPE_RESOURCES DISPLAY=":$(head -n1 "$work/display")" HOME="$work" HILLSCAPE_EXIT_AFTER_FRAMES=30 \
    HILLSCAPE_FRAME_LOG=1 timeout 120 "$work/prefix/bin/hillscape" >"$work/stdout" 2>"$work/stderr"
status=$?
set -e
(( status == 0 )) || fail "the installed viewer exited with $status"
grep -q 'Error' "$work/stderr" && fail "the installed viewer reported an error"
grep -q '^hillscape: 30 frames drawn$' "$work/stderr" || fail "the installed viewer did not draw its 30 frames"
echo "PASS"
