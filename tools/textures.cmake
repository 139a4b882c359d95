# The five terrain textures.
add_executable(make_textures ${CMAKE_CURRENT_LIST_DIR}/make_textures.cpp)
target_link_libraries(make_textures PRIVATE hillscape_toolsupport)
set(HILLSCAPE_TEXTURES water sand grass rock snow)
list(TRANSFORM HILLSCAPE_TEXTURES PREPEND ${HILLSCAPE_RESOURCE_DIR}/)
list(TRANSFORM HILLSCAPE_TEXTURES APPEND .png)
add_custom_command(OUTPUT ${HILLSCAPE_TEXTURES}
  COMMAND make_textures ${HILLSCAPE_RESOURCE_DIR}
  DEPENDS make_textures
  COMMENT "Making the terrain textures")
add_custom_target(hillscape_textures DEPENDS ${HILLSCAPE_TEXTURES})
set_property(GLOBAL APPEND PROPERTY HILLSCAPE_GENERATED_RESOURCE_TARGETS hillscape_textures)
