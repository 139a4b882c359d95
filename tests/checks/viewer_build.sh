#!/usr/bin/env bash
# scripts/run-viewer.sh builds the viewer and its resources, not the tests or the benchmarks, and
# passes its arguments on. The script runs as a user runs it on a fresh build folder, with cmake
# in front of it on the PATH: the configure step is cmake's own (for Ninja, whose one graph can be
# planned without building), the build step is Ninja's dry run of exactly what the script asked
# for, so the compiler is never started and the check takes seconds, not the minutes of a real
# build. The viewer that the script then starts is a stand-in
# that writes down its arguments.
#   viewer_build.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
cat >"$work/bin/cmake" <<'SHIM'
#!/usr/bin/env bash
set -euo pipefail
if [[ "${1:-}" == --build ]]; then
    build_dir=$2
    "$REAL_CMAKE" "$@" -- -n -v >>"$PLAN"
    printf '#!/bin/sh\nprintf "%%s\\n" "$@" >"%s"\n' "$ARGUMENTS" >"$build_dir/hillscape"
    chmod +x "$build_dir/hillscape"
else
    exec "$REAL_CMAKE" "$@"
fi
SHIM
chmod +x "$work/bin/cmake"

fail() {
    echo "viewer_build: $*" >&2
    exit 1
}

REAL_CMAKE=$(command -v cmake) PLAN="$work/plan" ARGUMENTS="$work/arguments" PATH="$work/bin:$PATH" \
    SKIP_INSTALL_DEPS=1 BUILD_DIR="$work/build" CMAKE_GENERATOR=Ninja \
    "$source_dir/scripts/run-viewer.sh" --seed 42 Hills >"$work/log" 2>&1 ||
    fail "run-viewer.sh failed: $(tail -n 5 "$work/log")"

# The sources the build would compile, relative to the tree.
compiled=$(grep -oE " -c $source_dir/[^ ]+" "$work/plan" | sed "s| -c $source_dir/||" | sort -u)
for needed in src/app/main.cpp src/app/FractalTerrain.cpp src/gdal/GdalRaster.cpp tools/make_textures.cpp; do
    grep -qx "$needed" <<<"$compiled" || fail "the viewer's build does not compile $needed"
done
others=$(grep -E '^(tests|bench)/' <<<"$compiled" || true)
[[ -z "$others" ]] || fail "the viewer's build compiles what the viewer does not need:"$'\n'"$others"
[[ "$(cat "$work/arguments")" == $'--seed\n42\nHills' ]] || fail "the viewer got: $(cat "$work/arguments")"
echo "viewer_build: $(wc -l <<<"$compiled") sources for the viewer and its resources, none of the tests or benchmarks"
