# The flat grid meshes the terrain draws, one octree file per size.
add_executable(make_grids ${CMAKE_CURRENT_SOURCE_DIR}/make_grids.cpp)
target_link_libraries(make_grids PRIVATE prismo)
set(grid_files)
foreach(cells 16 32 64 128 256 512 1024)
  list(APPEND grid_files ${HILLSCAPE_RESOURCE_DIR}/grid_${cells}.octree)
endforeach()
add_custom_command(OUTPUT ${grid_files}
  COMMAND make_grids ${HILLSCAPE_RESOURCE_DIR}
  DEPENDS make_grids
  COMMENT "Writing the grid meshes")
add_custom_target(grid_meshes DEPENDS ${grid_files})
set_property(GLOBAL APPEND PROPERTY HILLSCAPE_GENERATED_RESOURCE_TARGETS grid_meshes)
