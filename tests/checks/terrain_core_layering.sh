#!/usr/bin/env bash
# The terrain core stays free of GL, SDL and ImGui: its sources include none of their headers, its
# target links none of their libraries, and its archive needs none of their symbols. Nor does it link
# or call GDAL, which its module (src/gdal) brings on first use: linked, it would load GDAL's hundred
# libraries at every start of the viewer.
#   terrain_core_layering.sh SOURCE_DIR LIBRARY_FILE "LINK_LIBRARIES"
set -euo pipefail
source_dir=$1
library=$2
links=$3
status=0

includes=$(grep -rnE '#include *[<"](SDL|epoxy/|GL/|EGL/|imgui|backends/|engine/|host/|app/|gdal|cpl_|ogr_)' "$source_dir/src/terrain" || true)
if [[ -n "$includes" ]]; then
    echo "the terrain core includes GL, SDL, ImGui, GDAL or a layer above it:"
    echo "$includes"
    status=1
fi

forbidden_links=$(tr ';' '\n' <<<"$links" | grep -E '^(OpenGL::|PkgConfig::(SDL2|IMGUI|EPOXY)|prismo|hillscape_app|GDAL::)' || true)
if [[ -n "$forbidden_links" ]]; then
    echo "hillscape_terrain links: $forbidden_links"
    status=1
fi

symbols=$(nm --undefined-only --demangle "$library" | grep -E ' U (gl[A-Z]|egl[A-Z]|epoxy_|SDL_|ImGui::|GDAL|CPL|OGR|OSR|VSI)' | sort -u || true)
if [[ -n "$symbols" ]]; then
    echo "$library needs GL, SDL, ImGui or GDAL symbols:"
    echo "$symbols"
    status=1
fi

[[ $status -eq 0 ]] && echo "terrain core: no GL, SDL, ImGui or GDAL in $(nm --undefined-only "$library" | grep -c ' U ') undefined symbols"
exit $status
