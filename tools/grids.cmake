# The flat grid meshes the terrain draws, one octree file per size.
set(grid_files)
foreach(cells 16 32 64 128 256 512 1024)
  list(APPEND grid_files grid_${cells}.octree)
endforeach()
hillscape_resource_tool(make_grids SOURCE ${CMAKE_CURRENT_LIST_DIR}/make_grids.cpp LIBRARIES prismo
  TARGET grid_meshes COMMENT "Writing the grid meshes" OUTPUTS ${grid_files})
