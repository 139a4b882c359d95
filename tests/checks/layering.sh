#!/usr/bin/env bash
# Each layer includes only what sits below it, and GL is called only in the engine and the app's
# drawing collaborators:
#   image    no GL, SDL, ImGui, no other layer
#   terrain  no GL, SDL, ImGui, engine, host, app (its links and symbols: terrain_core_layering.sh)
#   gdal     no GL, SDL, ImGui, image, engine, host, app; of the terrain only the module's interface
#   engine   no SDL, ImGui, terrain, host, app
#   host     no terrain, app; no GL calls (they are engine functions)
#   app      GL calls only in TerrainDrawing, TerrainLodDrawing and TerrainGLResources
#   layering.sh SOURCE_DIR
set -euo pipefail
src=$1/src
status=0

forbid_includes() {
    local layer=$1 pattern=$2
    local found
    found=$(grep -rnE "#include *[<\"]($pattern)" "$src/$layer" || true)
    if [[ -n "$found" ]]; then
        echo "src/$layer includes what it must not:"
        echo "$found"
        status=1
    fi
}

gl='epoxy/|GL/|EGL/'
ui='SDL|imgui|backends/'
forbid_includes image "$gl|$ui|engine/|terrain/|host/|app/"
forbid_includes terrain "$gl|$ui|engine/|host/|app/"
forbid_includes gdal "$gl|$ui|image/|engine/|host/|app/|terrain/[^G]|terrain/G[^d]"
forbid_includes engine "$ui|terrain/|host/|app/"
forbid_includes host "terrain/|app/"

calls=$(grep -rnE '\bgl[A-Z][A-Za-z0-9]*\s*\(' "$src/host" "$src/app" |
    grep -vE "^$src/app/(TerrainDrawing|TerrainLodDrawing|TerrainGLResources)\.cpp:" || true)
if [[ -n "$calls" ]]; then
    echo "GL called outside the engine and the app's drawing collaborators:"
    echo "$calls"
    status=1
fi

[[ $status -eq 0 ]] && echo "layering: image, terrain, gdal, engine, host and app include and call only what they may"
exit $status
