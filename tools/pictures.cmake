# The four built-in source pictures.
add_executable(make_pictures ${CMAKE_CURRENT_LIST_DIR}/make_pictures.cpp)
target_link_libraries(make_pictures PRIVATE hillscape_toolsupport)
set(HILLSCAPE_PICTURES Mountains Island Canyon Hills)
list(TRANSFORM HILLSCAPE_PICTURES PREPEND ${HILLSCAPE_RESOURCE_DIR}/)
list(TRANSFORM HILLSCAPE_PICTURES APPEND .png)
add_custom_command(OUTPUT ${HILLSCAPE_PICTURES}
  COMMAND make_pictures ${HILLSCAPE_RESOURCE_DIR}
  DEPENDS make_pictures
  COMMENT "Making the built-in source pictures")
add_custom_target(hillscape_pictures DEPENDS ${HILLSCAPE_PICTURES})
set_property(GLOBAL APPEND PROPERTY HILLSCAPE_GENERATED_RESOURCE_TARGETS hillscape_pictures)
