# Noise and PNG writing shared by the picture and texture tools.
add_library(hillscape_toolsupport STATIC ${CMAKE_CURRENT_LIST_DIR}/Noise.cpp ${CMAKE_CURRENT_LIST_DIR}/PngFile.cpp)
target_include_directories(hillscape_toolsupport PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(hillscape_toolsupport PUBLIC hillscape_image)
